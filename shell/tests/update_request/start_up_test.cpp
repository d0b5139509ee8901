#include "request_fixture.h"
#include "update/update_record.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tarnwick::update {
namespace {

using testing::read_whole;
using testing::RequestStage;
using testing::write_whole;

void set_modified(std::string const& path, std::int64_t seconds)
{
    timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(RequestStage, OldWorkFoldersGoAtStart)
{
    std::uint64_t const now = unix_now_seconds();
    auto made = [&](std::string const& name, std::int64_t age) {
        std::string const folder = temp() + "/" + name;
        std::filesystem::create_directories(folder + "/download");
        write_whole(folder + "/download/setup.exe", "x");
        set_modified(folder, static_cast<std::int64_t>(now) - age);
        return folder;
    };
    made("tarnwick-ossel-update-61-minutes", 61 * 60);
    made("tarnwick-ossel-update-an-hour", 3600);
    made("tarnwick-ossel-update-59-minutes", 59 * 60);
    made("tarnwick-ossel-update-3599-seconds", 3599);
    made("tarnwick-ossel-update-in-the-future", -600);
    made("tarnwick-ossel-update", 7200);
    made("other-folder", 7200);
    write_whole(temp() + "/tarnwick-ossel-update-a-file", "");
    set_modified(temp() + "/tarnwick-ossel-update-a-file", static_cast<std::int64_t>(now) - 7200);
    auto const target = made("link-target", 7200);
    std::filesystem::create_directory_symlink(target, temp() + "/tarnwick-ossel-update-a-link");
    set_modified(temp() + "/tarnwick-ossel-update-a-link", static_cast<std::int64_t>(now) - 7200);
    bool const root = ::geteuid() == 0;
    if (root) {
        auto const theirs = made("tarnwick-ossel-update-someone-elses", 7200);
        ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
    }

    remove_old_work_folders(temp(), now);

    std::vector<std::string> expected { "link-target", "other-folder", "tarnwick-ossel-update",
        "tarnwick-ossel-update-3599-seconds", "tarnwick-ossel-update-59-minutes", "tarnwick-ossel-update-a-file",
        "tarnwick-ossel-update-a-link", "tarnwick-ossel-update-in-the-future" };
    if (root)
        expected.push_back("tarnwick-ossel-update-someone-elses");
    auto left = work_folders();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(read_whole(target + "/download/setup.exe"), "x") << "a link's target is left alone";
}

TEST_F(RequestStage, MissingTemporaryFolderSkipsTheStep)
{
    remove_old_work_folders(temp() + "/missing", unix_now_seconds());
    SUCCEED();
}

TEST_F(RequestStage, StartSettlesAnInterruptedUpdate)
{
    Record record;
    record.to = { UpdateSource::Ci, "c0ffee0123", "trial", 40, std::nullopt, std::nullopt, std::nullopt };
    record.started_at = "s";
    record.backup = "/b";
    record.status = UpdateStatus::Installing;
    ASSERT_TRUE(write_update_record(record, config() + "/update.json").ok());
    auto const old_folder = temp() + "/tarnwick-ossel-update-old";
    std::filesystem::create_directory(old_folder);
    set_modified(old_folder, static_cast<std::int64_t>(unix_now_seconds()) - 7200);

    settle_update_at_start(config());

    EXPECT_FALSE(std::filesystem::exists(old_folder));
    auto settled = read_update_record(config() + "/update.json");
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->status, UpdateStatus::Failed);
    EXPECT_EQ(settled->error, "the updater never reported the installer finishing");
    EXPECT_TRUE(settled->finished_at);
    testing::expect_python_reads({ config() + "/update.json" });
}

}
}

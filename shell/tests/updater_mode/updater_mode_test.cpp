#include "../support/sample_record.h"
#include "../support/update_support.h"
#include "process.h"
#include "update/update_record.h"
#include "update/updater_mode.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::update {
namespace {

using namespace std::chrono_literals;
using testing::read_whole;
using testing::TempFolder;
using testing::write_script;
using testing::write_whole;

std::string const executable = std::string(TARNWICK_BINARY_DIR) + "/bin/tarnwick-ossel";

Record installing_record()
{
    Record record = testing::installing_record();
    record.error = "an earlier error";
    return record;
}

// The folder of one run: a stand-in installer that notes how it was run and
// exits as told, a stand-in application that notes it was started, and the
// update record.
class Stage {
public:
    explicit Stage(std::string installer_exit = "exit 0")
    {
        write_script(installer(),
            "echo \"$@\" > '" + m_folder / "installer-args"
                + "'\n"
                  "ls /proc/self/fd > '"
                + m_folder / "installer-fds"
                + "'\n"
                  "[ -e '"
                + m_folder / "old-ended" + "' ] && : > '" + m_folder / "waited" + "'\n" + installer_exit + "\n");
        // As downloaded: without the execute bit.
        ::chmod(installer().c_str(), 0644);
        write_script(application(),
            "ls /proc/self/fd > '" + m_folder / "app-fds" + "'\n: > '" + m_folder / "app-started" + "'\n");
    }

    std::string installer() const
    {
        return m_folder / "Tarnwick-Ossel-windows-x64-setup.exe";
    }
    std::string application() const
    {
        return m_folder / "tarnwick-ossel";
    }
    std::string record() const
    {
        return m_folder / "update.json";
    }
    std::string path(std::string const& name) const
    {
        return m_folder / name;
    }
    bool has(std::string const& name) const
    {
        return std::filesystem::exists(m_folder / name);
    }

    // The application is started without being waited for.
    bool application_started() const
    {
        for (int i = 0; i < 500 && !has("app-started"); ++i)
            std::this_thread::sleep_for(10ms);
        return has("app-started");
    }

    std::vector<std::string> arguments(std::string const& old_process) const
    {
        return { old_process, installer(), application(), record() };
    }

private:
    TempFolder m_folder;
};

TEST(UpdaterMode, WrongArgumentCountsTouchNothing)
{
    for (std::size_t count : { 0u, 3u, 5u }) {
        Stage stage;
        ASSERT_TRUE(write_update_record(installing_record(), stage.record()).ok());
        auto before = read_whole(stage.record());
        std::vector<std::string> arguments = stage.arguments("-5");
        arguments.resize(count, "x");
        EXPECT_EQ(run_updater(arguments), 2) << count;

        std::vector<std::string> command { "apply-update" };
        command.insert(command.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(testing::run_program(executable, command).code, 2) << count;

        std::this_thread::sleep_for(100ms);
        EXPECT_FALSE(stage.has("installer-args")) << count;
        EXPECT_FALSE(stage.has("app-started")) << count;
        EXPECT_EQ(read_whole(stage.record()), before) << count;
    }
}

struct Outcome {
    std::string_view name;
    std::string installer_exit;
    UpdateStatus status;
    std::optional<std::int32_t> code;
    std::optional<std::string> error;
};

TEST(UpdaterMode, RecordsTheInstallersOutcome)
{
    Outcome const cases[] = {
        { "installer succeeded", "exit 0", UpdateStatus::Installing, 0, std::nullopt },
        { "installer failed", "exit 3", UpdateStatus::Installing, 3, std::nullopt },
        { "installer ended by a signal", "kill -TERM $$", UpdateStatus::Installing, 128 + SIGTERM, std::nullopt },
    };
    for (auto const& c : cases) {
        Stage stage(c.installer_exit);
        ASSERT_TRUE(write_update_record(installing_record(), stage.record()).ok());
        EXPECT_EQ(run_updater(stage.arguments("")), 0) << c.name;
        EXPECT_EQ(read_whole(stage.path("installer-args")), "/S /UPDATE\n") << c.name;
        auto record = read_update_record(stage.record());
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->status, c.status) << c.name;
        EXPECT_EQ(record->installer_exit, c.code) << c.name;
        EXPECT_EQ(record->error, c.error) << c.name;
        EXPECT_TRUE(record->finished_at && record->finished_at->size() == 20) << c.name;
        EXPECT_EQ(record->from, installing_record().from) << c.name;
        EXPECT_EQ(record->backup, installing_record().backup) << c.name;
        EXPECT_TRUE(stage.application_started()) << c.name;
        testing::expect_python_reads({ stage.record() });
    }
}

TEST(UpdaterMode, InstallerGetsItsExecuteBitAndChildrenOnlyTheStandardDescriptors)
{
    Stage stage;
    // A listening socket of the application must not reach the installer.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::dup2(listener, 57), 57);
    ::close(listener);
    EXPECT_EQ(run_updater(stage.arguments("")), 0);
    ::close(57);
    struct stat info {};
    ASSERT_EQ(::stat(stage.installer().c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    // ls itself holds 3 for the folder it reads.
    EXPECT_EQ(read_whole(stage.path("installer-fds")), "0\n1\n2\n3\n");
    ASSERT_TRUE(stage.application_started());
    EXPECT_EQ(read_whole(stage.path("app-fds")), "0\n1\n2\n3\n");
}

TEST(UpdaterMode, MissingInstallerFailsTheRecordAndStillStartsTheApp)
{
    Stage stage;
    std::filesystem::remove(stage.installer());
    Record before = installing_record();
    before.installer_exit = 7;
    ASSERT_TRUE(write_update_record(before, stage.record()).ok());
    EXPECT_EQ(run_updater(stage.arguments("")), 0);
    auto record = read_update_record(stage.record());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, UpdateStatus::Failed);
    EXPECT_EQ(record->error, "the installer did not start: No such file or directory (os error 2)");
    EXPECT_EQ(record->installer_exit, 7);
    EXPECT_TRUE(record->finished_at);
    EXPECT_TRUE(stage.application_started());
}

TEST(UpdaterMode, UnreadableRecordsNeitherStopTheInstallerNorAreMade)
{
    for (std::optional<std::string> text :
        { std::optional<std::string>(), std::optional<std::string>("{\"status\": 1}") }) {
        Stage stage;
        if (text)
            write_whole(stage.record(), *text);
        EXPECT_EQ(run_updater(stage.arguments("")), 0);
        EXPECT_TRUE(stage.has("installer-args"));
        EXPECT_TRUE(stage.application_started());
        if (text)
            EXPECT_EQ(read_whole(stage.record()), *text);
        else
            EXPECT_FALSE(stage.has("update.json"));
    }
}

TEST(UpdaterMode, IdsThatAreNotPlainNumbersMeanNoWait)
{
    // A live process whose id is written wrongly is not waited for: the
    // installer runs at once instead of after the minute.
    auto live = platform::Process::spawn("/bin/sleep", { "600" });
    ASSERT_TRUE(live.ok());
    std::string const id = std::to_string(live.value().id());
    for (std::string written : { " " + id, id + " ", id + "a", "-" + id, "++" + id, std::string(""),
             std::string("4294967296"), std::string("\xff") + id }) {
        Stage stage;
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run_updater(stage.arguments(written)), 0) << written;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << written;
        EXPECT_TRUE(stage.has("installer-args")) << written;
    }
}

TEST(UpdaterMode, RealExecutableWaitsForTheOldProcessThroughItsPidfd)
{
    TARNWICK_REQUIRE_PEER(testing::program_exists(executable), "the tarnwick-ossel executable");
    Stage stage;
    ASSERT_TRUE(write_update_record(installing_record(), stage.record()).ok());
    // The old application: ends a second from now and stays a zombie, since
    // nobody reaps it until the updater is done.
    auto old = platform::Process::spawn("/bin/sh", { "-c", "sleep 1; : > '" + stage.path("old-ended") + "'" });
    ASSERT_TRUE(old.ok());
    pid_t const old_id = old.value().detach();
    auto started = std::chrono::steady_clock::now();
    auto ran = testing::run_program(executable,
        { "apply-update", "+" + std::to_string(old_id), stage.installer(), stage.application(), stage.record() });
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(ran.code, 0) << ran.err;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
    EXPECT_TRUE(stage.has("waited")) << "the installer ran before the old process ended";
    // A probe of the id would see the zombie and sit out the whole minute.
    EXPECT_LT(took, 30s);
    EXPECT_EQ(::kill(old_id, 0), 0) << "the old process is a zombie still";
    int raw = 0;
    ::waitpid(old_id, &raw, 0);
    auto record = read_update_record(stage.record());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->installer_exit, 0);
    EXPECT_FALSE(record->error);
    EXPECT_TRUE(stage.application_started());
    testing::expect_python_reads({ stage.record() });
}

}
}

#include "atomic_file.h"

#include "file_io.h"
#include "file_system.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace tarnwick::platform {
namespace {

using tarnwick::testing::TempFolder;

// A fixed first name, then numbered ones.
AtomicFileOptions options_with(TakenName taken)
{
    AtomicFileOptions options;
    options.durability = Durability::NoFlush;
    options.taken = taken;
    options.temporary_name = [](std::uint64_t attempt) { return ".notes.txt." + std::to_string(attempt); };
    return options;
}

std::vector<std::string> names_in(std::string const& folder)
{
    std::vector<std::string> names;
    auto listed = list_directory(folder);
    EXPECT_TRUE(listed.ok()) << folder;
    if (!listed.ok())
        return names;
    for (auto const& entry : listed.value())
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

unsigned mode_of(std::string const& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoSibling)
{
    TempFolder temp;
    temp.make_file("notes.txt", "old");
    ASSERT_TRUE(write_file_atomically(temp / "notes.txt", "new", options_with(TakenName::Fail)).ok());
    EXPECT_EQ(temp.content("notes.txt"), "new");
    EXPECT_EQ(names_in(temp.path().string()), std::vector<std::string> { "notes.txt" });
}

TEST(AtomicFile, ATakenTemporaryNameFailsMovesOnOrIsReplaced)
{
    struct Case {
        char const* name;
        TakenName taken;
        bool link_there;
        int error;
        std::vector<std::string> names_after;
    };
    Case const cases[] = {
        { "fail leaves another writer's file", TakenName::Fail, false, EEXIST, { ".notes.txt.0", "notes.txt" } },
        { "fail never follows a link there", TakenName::Fail, true, EEXIST, { ".notes.txt.0", "notes.txt" } },
        { "the next name", TakenName::TryNext, false, 0, { ".notes.txt.0", "notes.txt" } },
        { "a leftover is replaced", TakenName::Replace, false, 0, { "notes.txt" } },
        { "a leftover link goes, not what it leads to", TakenName::Replace, true, 0, { "notes.txt" } },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        temp.make_folder("project");
        temp.make_file("outside.txt", "outside");
        temp.make_file("project/notes.txt", "old");
        if (c.link_there)
            temp.make_link("project/.notes.txt.0", temp / "outside.txt");
        else
            temp.make_file("project/.notes.txt.0", "someone else's");
        auto written = write_file_atomically(temp / "project/notes.txt", "new", options_with(c.taken));
        EXPECT_EQ(written.ok() ? 0 : written.error().code, c.error) << c.name;
        EXPECT_EQ(temp.content("project/notes.txt"), c.error ? "old" : "new") << c.name;
        EXPECT_EQ(names_in(temp / "project"), c.names_after) << c.name;
        EXPECT_EQ(temp.content("outside.txt"), "outside") << c.name;
    }
}

TEST(AtomicFile, PermissionsAreExactWhateverTheUmask)
{
    struct Case {
        char const* name;
        std::optional<FilePermissions> permissions;
        mode_t umask;
        unsigned expected;
    };
    Case const cases[] = {
        { "a secret", FilePermissions { 0600 }, 0, 0600 },
        { "kept bits", FilePermissions { 0640 }, 077, 0640 },
        { "a plain new file", std::nullopt, 022, 0644 },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        auto options = options_with(TakenName::Fail);
        options.durability = Durability::Flush;
        options.permissions = c.permissions;
        mode_t old = ::umask(c.umask);
        auto written = write_file_atomically(temp / "token", "secret", options);
        ::umask(old);
        ASSERT_TRUE(written.ok()) << c.name;
        EXPECT_EQ(mode_of(temp / "token"), c.expected) << c.name;
    }
}

TEST(AtomicFile, AnotherProgramMayWriteTheTemporaryFileByItsPath)
{
    TempFolder temp;
    temp.make_file("film.mp4", "");
    auto file = AtomicFile::create(temp / "film.mp4", options_with(TakenName::Fail));
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(write_file(file.value().temporary_path(), "half", CreateMode::Truncate).ok());
    // Nothing of it shows at the target before commit.
    EXPECT_EQ(temp.content("film.mp4"), "");
    ASSERT_TRUE(write_file(file.value().temporary_path(), "whole film", CreateMode::Truncate).ok());
    ASSERT_TRUE(file.value().commit().ok());
    EXPECT_EQ(temp.content("film.mp4"), "whole film");
    EXPECT_EQ(names_in(temp.path().string()), std::vector<std::string> { "film.mp4" });
}

TEST(AtomicFile, ANewFileTakesOnlyAFreeNameOnceItIsWhole)
{
    TempFolder temp;
    temp.make_file("film.mp4", "another film");
    auto file = AtomicFile::create(temp / "film.mp4", options_with(TakenName::Fail));
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(file.value().write("whole film").ok());
    auto taken = file.value().commit_without_replacing();
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().code, EEXIST);
    EXPECT_EQ(temp.content("film.mp4"), "another film");
    file.value().retarget(temp / "film 2.mp4");
    ASSERT_TRUE(file.value().commit_without_replacing().ok());
    EXPECT_EQ(temp.content("film 2.mp4"), "whole film");
    EXPECT_EQ(names_in(temp.path().string()), (std::vector<std::string> { "film 2.mp4", "film.mp4" }));
    EXPECT_EQ(file.value().commit().error().code, EBADF);
}

TEST(AtomicFile, FailuresLeaveTheTargetAndNoTemporaryFile)
{
    TempFolder temp;
    temp.make_file("notes.txt", "old");
    {
        auto dropped = AtomicFile::create(temp / "notes.txt", options_with(TakenName::Fail));
        ASSERT_TRUE(dropped.ok());
        ASSERT_TRUE(dropped.value().write("never committed").ok());
    }
    EXPECT_EQ(temp.content("notes.txt"), "old");
    EXPECT_EQ(names_in(temp.path().string()), std::vector<std::string> { "notes.txt" });

    // A folder with content cannot be replaced by a file.
    temp.make_file("settings.json/inside", "kept");
    auto renamed = write_file_atomically(temp / "settings.json", "new", options_with(TakenName::Fail));
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(temp.content("settings.json/inside"), "kept");
    EXPECT_EQ(names_in(temp.path().string()), (std::vector<std::string> { "notes.txt", "settings.json" }));
}

}
}

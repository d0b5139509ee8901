#include "find_program.h"

#include "test_support/environment.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TempFolder;

void write_program(fs::path const& path, fs::perms permissions)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    fs::permissions(path, permissions);
}

auto const executable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
auto const not_executable = fs::perms::owner_read | fs::perms::owner_write;

class FindProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto root = m_temp.path();
        fs::create_directories(root / "empty");
        write_program(root / "first" / "ffmpeg", executable);
        write_program(root / "second" / "ffmpeg", executable);
        write_program(root / "plain" / "ffmpeg", not_executable);
        fs::create_directories(root / "folder" / "ffmpeg");
        fs::create_directories(root / "linked");
        fs::create_symlink(root / "first" / "ffmpeg", root / "linked" / "ffmpeg");
        fs::create_directories(root / "broken");
        fs::create_symlink(root / "nowhere" / "ffmpeg", root / "broken" / "ffmpeg");
        fs::create_directories(root / "named.exe");
        write_program(root / "named.exe" / "ffmpeg.exe", executable);
        write_program(root / "local" / "Microsoft" / "WinGet" / "Links" / "ffmpeg", executable);
        write_program(root / "data" / "chocolatey" / "bin" / "ffmpeg", executable);
        write_program(root / "profile" / "scoop" / "shims" / "ffmpeg", executable);
        write_program(root / "files" / "GitHub CLI" / "ffmpeg", executable);
    }

    std::string at(std::string const& relative) const { return (m_temp.path() / relative).string(); }

    TempFolder m_temp;
};

TEST_F(FindProgram, search_order_and_what_counts_as_a_program)
{
    using Environment = std::map<std::string, std::string>;
    struct Case {
        std::string name;
        Environment environment;
        std::vector<ProgramPlace> extra;
        std::optional<std::string> expected;
    };
    std::vector<ProgramPlace> const github { { "ProgramFiles", "GitHub CLI" } };
    std::vector<Case> cases {
        { "override taken as it is, unchecked",
            { { "TARNWICK_OSSEL_FFMPEG", "/no/such/ffmpeg" }, { "PATH", at("first") } }, {}, "/no/such/ffmpeg" },
        { "empty override is not set", { { "TARNWICK_OSSEL_FFMPEG", "" }, { "PATH", at("first") } }, {},
            at("first/ffmpeg") },
        { "first folder of PATH that has it", { { "PATH", at("empty") + ":" + at("second") + ":" + at("first") } },
            {}, at("second/ffmpeg") },
        { "not executable, a folder and a broken link do not count",
            { { "PATH", at("plain") + ":" + at("folder") + ":" + at("broken") + ":" + at("first") } }, {},
            at("first/ffmpeg") },
        { "a link to a program is followed", { { "PATH", at("linked") } }, {}, at("linked/ffmpeg") },
        { "no .exe is added on this system", { { "PATH", at("named.exe") } }, {}, std::nullopt },
        { "empty PATH entries are skipped", { { "PATH", "::" + at("second") + ":" } }, {}, at("second/ffmpeg") },
        { "PATH comes before the package folders",
            { { "PATH", at("second") }, { "LOCALAPPDATA", at("local") } }, {}, at("second/ffmpeg") },
        { "WinGet links under LOCALAPPDATA",
            { { "LOCALAPPDATA", at("local") }, { "ProgramData", at("data") } }, {},
            at("local") + "/Microsoft/WinGet/Links/ffmpeg" },
        { "chocolatey under ProgramData before scoop",
            { { "ProgramData", at("data") }, { "USERPROFILE", at("profile") } }, {},
            at("data") + "/chocolatey/bin/ffmpeg" },
        { "scoop under USERPROFILE", { { "USERPROFILE", at("profile") } }, {}, at("profile") + "/scoop/shims/ffmpeg" },
        { "an empty place variable is skipped", { { "LOCALAPPDATA", "" }, { "USERPROFILE", at("profile") } }, {},
            at("profile") + "/scoop/shims/ffmpeg" },
        { "extra places after the built-in ones",
            { { "ProgramFiles", at("files") }, { "USERPROFILE", at("profile") } }, github,
            at("profile") + "/scoop/shims/ffmpeg" },
        { "extra place alone", { { "ProgramFiles", at("files") } }, github, at("files") + "/GitHub CLI/ffmpeg" },
        { "extra place whose variable is unset", { { "PATH", at("empty") } }, github, std::nullopt },
        { "nothing anywhere", {}, {}, std::nullopt },
    };
    for (auto const& c : cases) {
        EnvironmentLookup lookup = [&](std::string const& name) -> std::optional<std::string> {
            auto found = c.environment.find(name);
            if (found == c.environment.end())
                return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(find_program_in(lookup, "TARNWICK_OSSEL_FFMPEG", "ffmpeg", c.extra), c.expected) << c.name;
    }
}

TEST_F(FindProgram, reads_this_process_environment)
{
    ScopedEnvironment path("PATH", at("plain") + ":" + at("second"));
    ScopedEnvironment unset("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    EXPECT_EQ(find_program("TARNWICK_OSSEL_FFMPEG", "ffmpeg"), at("second/ffmpeg"));
    ScopedEnvironment override_value("TARNWICK_OSSEL_FFMPEG", "/opt/ffmpeg");
    EXPECT_EQ(find_program("TARNWICK_OSSEL_FFMPEG", "ffmpeg"), "/opt/ffmpeg");
}

// The package managers' places and the GitHub CLI's are Windows folders:
// here the variables that would name them are stray values, never searched.
TEST_F(FindProgram, searches_only_this_systems_places)
{
    ScopedEnvironment path("PATH", at("empty"));
    ScopedEnvironment unset("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    ScopedEnvironment local("LOCALAPPDATA", at("local"));
    ScopedEnvironment data("ProgramData", at("data"));
    ScopedEnvironment profile("USERPROFILE", at("profile"));
    ScopedEnvironment files("ProgramFiles", at("files"));
    struct Case {
        std::string name;
        std::vector<ProgramPlace> extra;
    };
    std::vector<Case> const cases {
        { "the package managers' places", {} },
        { "a caller's place", { { "ProgramFiles", "GitHub CLI" } } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(find_program("TARNWICK_OSSEL_FFMPEG", "ffmpeg", c.extra), std::nullopt) << c.name;
}

TEST(SplitSearchPath, both_spellings)
{
    struct Case {
        std::string name;
        std::string text;
        SearchPathStyle style;
        std::vector<std::string> expected;
    };
    std::vector<Case> cases {
        { "posix", "/usr/local/bin:/usr/bin", SearchPathStyle::Posix, { "/usr/local/bin", "/usr/bin" } },
        { "posix empty entries", ":/bin::", SearchPathStyle::Posix, { "/bin" } },
        { "posix keeps quotes and semicolons", "/a;b:\"/c\"", SearchPathStyle::Posix, { "/a;b", "\"/c\"" } },
        { "windows", "C:\\Windows;D:\\Tools\\bin", SearchPathStyle::Windows, { "C:\\Windows", "D:\\Tools\\bin" } },
        { "windows quotes removed", "\"C:\\Program Files\\ffmpeg\\bin\";C:\\x", SearchPathStyle::Windows,
            { "C:\\Program Files\\ffmpeg\\bin", "C:\\x" } },
        { "windows keeps colons of drives", "C:\\a;;C:\\b;", SearchPathStyle::Windows, { "C:\\a", "C:\\b" } },
        { "empty", "", SearchPathStyle::Posix, {} },
    };
    for (auto const& c : cases)
        EXPECT_EQ(split_search_path(c.text, c.style), c.expected) << c.name;
}

}
}

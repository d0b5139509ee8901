/*
 * Checks the config folder choice, the atomic file write, and the settings and endpoint files
 * built around them. Most tests work on real files, because modes, owners and failed renames are
 * the point. Failures are provoked with ordinary means, such as a folder where a file belongs, and
 * must leave the old content and no temporary file. The expected "os error" numbers are Linux's
 * errno values.
 */
#include "config/config_files.h"

#include "config/endpoint_file.h"

#include "test_support/environment.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarnwick;
using namespace tarnwick::config;

namespace {

// gtest makes a new fixture object for each test, so each has a folder of its own. The aliases
// further down only give the suites their names.
class WithTempFolder : public ::testing::Test {
protected:
    fs::path const& root() const { return m_temp.path(); }

    static void write(fs::path const& path, std::string const& text) { tarnwick::testing::write_whole(path, text); }
    static std::string read(fs::path const& path) { return tarnwick::testing::read_whole(path); }
    static unsigned mode_of(fs::path const& path)
    {
        struct stat info {};
        // An EXPECT, because the function returns a value. If stat fails, the zeroed struct yields
        // mode 0, which matches none of the expected modes.
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
        return info.st_mode & 07777;
    }
    // Names in `folder` that start with "." + `name` + ".": leftover temporary files.
    static int leftovers(fs::path const& folder, std::string const& name)
    {
        int count = 0;
        for (auto const& entry : fs::directory_iterator(folder)) {
            // Both dots matter: the finished settings.json has no leading dot and isn't counted,
            // while .settings.json.<id> is.
            if (entry.path().filename().string().starts_with("." + name + "."))
                ++count;
        }
        return count;
    }

private:
    tarnwick::testing::TempFolder m_temp;
};

using tarnwick::testing::ScopedEnvironment;

}

TEST(ConfigDir, FollowsTheOverrideOrTheXdgFolder)
{
    struct Case {
        char const* name;
        // Unset and set to the empty string are separate inputs, though both fall through to
        // XDG_CONFIG_HOME.
        std::optional<std::string> override_dir;
        std::optional<std::string> xdg;
        std::string home;
        std::string expected;
    };
    // The override is the whole path, with nothing appended, while the XDG and home folders get
    // dev.tarnwick.ossel below them. A relative override is accepted, but a relative
    // XDG_CONFIG_HOME is passed over.
    Case const cases[] = {
        { "unset override uses XDG_CONFIG_HOME", std::nullopt, "/xdg", "/home/a", "/xdg/dev.tarnwick.ossel" },
        { "empty override is ignored", "", "/xdg", "/home/a", "/xdg/dev.tarnwick.ossel" },
        { "relative override stays relative", "cfg", "/xdg", "/home/a", "cfg" },
        { "spaces are a value", " ", "/xdg", "/home/a", " " },
        { "absolute override is taken as is", "/srv/ossel", "/xdg", "/home/a", "/srv/ossel" },
        { "relative XDG_CONFIG_HOME counts as unset", std::nullopt, "rel", "/home/a", "/home/a/.config/dev.tarnwick.ossel" },
        { "no XDG_CONFIG_HOME uses ~/.config", std::nullopt, std::nullopt, "/home/b", "/home/b/.config/dev.tarnwick.ossel" },
    };
    for (auto const& c : cases) {
        // All three variables are set for each case, so the environment of whoever runs the tests
        // has no say in the result.
        ScopedEnvironment environment;
        environment.set("TARNWICK_OSSEL_CONFIG_DIR", c.override_dir);
        environment.set("XDG_CONFIG_HOME", c.xdg);
        environment.set("HOME", c.home);
        EXPECT_EQ(config_dir().string(), c.expected) << c.name;
    }
}

TEST(TemporaryFileName, IsDotNameDotId)
{
    struct Case {
        char const* name;
        fs::path target;
        std::string expected;
    };
    // The id is an argument, which makes the name predictable here.
    std::string const id = "0123456789abcdef0123456789abcdef";
    // "/c/" has no final name, so "file" stands in. The byte FF isn't UTF-8 and turns into U+FFFD,
    // written EF BF BD. The literals are split before "b" because a hex escape would otherwise
    // take it as one more digit.
    Case const cases[] = {
        { "plain file", "/c/settings.json", ".settings.json." + id },
        { "no folder", "activity.json", ".activity.json." + id },
        { "no final name", "/c/", ".file." + id },
        { "invalid UTF-8 replaced", "/c/a\xFF" "b", ".a\xEF\xBF\xBD" "b." + id },
    };
    for (auto const& c : cases)
        EXPECT_EQ(temporary_file_name(c.target, id), c.expected) << c.name;
}

using WriteFileAtomic = WithTempFolder;

TEST_F(WriteFileAtomic, CreatesMissingFoldersPrivatelyAndTheFile0600)
{
    // Two levels are missing, and both must come out as 0700, not only the innermost.
    auto target = root() / "a" / "b" / "settings.json";
    auto written = write_file_atomic(target, "{}\n");
    ASSERT_TRUE(written.ok()) << written.error().message;
    EXPECT_EQ(read(target), "{}\n");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(mode_of(root() / "a"), 0700u);
    EXPECT_EQ(mode_of(root() / "a" / "b"), 0700u);
    EXPECT_EQ(leftovers(target.parent_path(), "settings.json"), 0);
}

// Starting from 0640 tells the two modes apart: keeping it leaves the group's read bit, and asking
// for Private removes it.
TEST_F(WriteFileAtomic, KeepsTheModeOfAReplacedFileUnlessPrivateIsAsked)
{
    struct Case {
        char const* name;
        FileAccess access;
        unsigned expected;
    };
    Case const cases[] = {
        { "kept", FileAccess::KeepOrPrivate, 0640 },
        { "private", FileAccess::Private, 0600 },
    };
    for (auto const& c : cases) {
        auto target = root() / (std::string(c.name) + ".json");
        write(target, "old");
        ::chmod(target.c_str(), 0640);
        ASSERT_TRUE(write_file_atomic(target, "new", c.access).ok()) << c.name;
        EXPECT_EQ(read(target), "new") << c.name;
        EXPECT_EQ(mode_of(target), c.expected) << c.name;
    }
}

TEST_F(WriteFileAtomic, KeepsTheOwnerOfAReplacedFile)
{
    // Without root the chown below would fail, so the test is skipped rather than reported as
    // broken.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another owner";
    auto target = root() / "owned.json";
    write(target, "old");
    // User and group differ so that mixing them up would show.
    ASSERT_EQ(::chown(target.c_str(), 12345, 23456), 0);
    ASSERT_TRUE(write_file_atomic(target, "new").ok());
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 23456u);
    EXPECT_EQ(read(target), "new");
}

TEST_F(WriteFileAtomic, AFailedRenameLeavesTheTargetAndNoTemporaryFile)
{
    // A folder with content cannot be replaced by a file.
    auto target = root() / "settings.json";
    // Lets the write get as far as the rename, since the folder around the target is writable and
    // only the target is in the way.
    fs::create_directory(target);
    write(target / "inside", "kept");
    auto written = write_file_atomic(target, "new");
    ASSERT_FALSE(written.ok());
    EXPECT_NE(written.error().message.find("os error"), std::string::npos) << written.error().message;
    EXPECT_EQ(read(target / "inside"), "kept");
    // The temporary file lies beside the target, so the cleanup is checked in the root.
    EXPECT_EQ(leftovers(root(), "settings.json"), 0);
}

TEST_F(WriteFileAtomic, AFolderThatCannotBeMadeFailsBeforeWriting)
{
    write(root() / "plain", "a file where a folder should be");
    // "plain" is a file, so no folder can be made below it and the call must fail without touching
    // it.
    auto written = write_file_atomic(root() / "plain" / "sub" / "x.json", "new");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "Not a directory (os error 20)");
    EXPECT_EQ(read(root() / "plain"), "a file where a folder should be");
}

using ReadSettingsFile = WithTempFolder;

// Three outcomes are told apart: no file, an object, and an error that says what is wrong with the
// file.
TEST_F(ReadSettingsFile, ReadsObjectsAndExplainsDamage)
{
    struct Case {
        char const* name;
        std::optional<std::string> content;
        // Compact JSON of the object, or the error with "<path>" for the file.
        std::string expected;
        // Decides how `expected` is read: as the object's JSON when true, or as the start of the
        // message when false.
        bool ok;
    };
    // The expected JSON has sorted keys: show_archive, z, a in the file come out as a,
    // show_archive, z. In "{} x" the stray x is the fourth character, hence column 4. The UTF-8
    // error comes without the path.
    Case const cases[] = {
        { "missing file is absent", std::nullopt, "absent", true },
        { "blank file is the empty object", "  \n\t\r\n", "{}", true },
        { "other keys are kept", R"({"show_archive":true,"z":[1],"a":{"b":null}})", R"({"a":{"b":null},"show_archive":true,"z":[1]})", true },
        { "a repeated key keeps the last", R"({"a":1,"a":2})", R"({"a":2})", true },
        { "byte-order mark is not white space", "\xEF\xBB\xBF{}", "<path> is not valid JSON (", false },
        { "an array is not an object", "[]", "<path> is not a JSON object; fix or delete it", false },
        { "text after the object", "{} x", "<path> is not valid JSON (trailing characters at line 1 column 4); fix or delete it", false },
        { "invalid UTF-8", "{\"a\":\"\xC3\"}", "stream did not contain valid UTF-8", false },
    };
    for (auto const& c : cases) {
        auto path = root() / "settings.json";
        // Clears the previous case's file, without which a missing one could not be tested.
        // Removing what isn't there is no error.
        fs::remove(path);
        if (c.content)
            write(path, *c.content);
        auto result = read_settings_file(root());
        ASSERT_EQ(result.ok(), c.ok) << c.name;
        if (c.ok) {
            // Success with an empty optional means there is no file, which differs from the empty
            // object that a blank file gives.
            auto text = result.value() ? json::write(*result.value()) : std::string("absent");
            EXPECT_EQ(text, c.expected) << c.name;
            continue;
        }
        auto expected = c.expected;
        // The folder's path is known only at run time, so the placeholder, six characters long, is
        // swapped here. The UTF-8 row has none and stays as it is.
        if (auto at = expected.find("<path>"); at != std::string::npos)
            expected.replace(at, 6, path.string());
        EXPECT_TRUE(result.error().message.starts_with(expected)) << c.name << ": " << result.error().message;
    }
}

TEST_F(ReadSettingsFile, AnUnreadableFileIsAnErrorNotAbsent)
{
    // Something is there but can't be read as a file. Reporting it as absent would hide that from
    // the caller.
    fs::create_directory(root() / "settings.json");
    auto result = read_settings_file(root());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "Is a directory (os error 21)");
}

TEST(EndpointText, IsTheExactFileForm)
{
    // Fixes the layout: url before token, two spaces, an escaped quote and no final line break.
    EXPECT_EQ(endpoint_text({ "http://127.0.0.1:47130/mcp", "ab\"c" }),
        "{\n  \"url\": \"http://127.0.0.1:47130/mcp\",\n  \"token\": \"ab\\\"c\"\n}");
}

TEST(ParseEndpoint, TakesTheObjectOrThePair)
{
    struct Case {
        char const* name;
        std::string text;
        std::optional<Endpoint> expected;
    };
    Endpoint const e { "http://h/mcp", "t" };
    // The pair counts by position, url then token, and needs exactly two items. A repeated key is
    // refused here, whereas the settings file takes its last value.
    Case const cases[] = {
        { "object", R"({"url":"http://h/mcp","token":"t"})", e },
        { "written form", endpoint_text(e), e },
        { "other keys ignored", R"({"token":"t","pid":4,"url":"http://h/mcp"})", e },
        { "pair", R"( ["http://h/mcp","t"] )", e },
        { "pair of three", R"(["http://h/mcp","t","x"])", std::nullopt },
        { "missing token", R"({"url":"http://h/mcp"})", std::nullopt },
        { "repeated url", R"({"url":"a","url":"http://h/mcp","token":"t"})", std::nullopt },
        { "token not text", R"({"url":"http://h/mcp","token":5})", std::nullopt },
        { "trailing text", R"({"url":"http://h/mcp","token":"t"} x)", std::nullopt },
        { "not JSON", "url=http://h", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_endpoint(c.text), c.expected) << c.name;
}

using EndpointFile = WithTempFolder;

TEST_F(EndpointFile, IsPrivateInAPrivateFolderAndReadsBack)
{
    // Not created beforehand, so the write has to make the folder, and the mode checked below is
    // the one it gave.
    auto folder = root() / "dev.tarnwick.ossel";
    Endpoint const ours { "http://127.0.0.1:47131/mcp", std::string(64, 'a') };
    ASSERT_TRUE(write_endpoint_file(folder, ours).ok());
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "mcp.json"), 0600u);
    EXPECT_EQ(read(folder / "mcp.json"), endpoint_text(ours));
    EXPECT_EQ(read_endpoint_file(folder), ours);
}

// Removal depends on what the file says at that moment, so a program that is closing down can't
// delete the endpoint another one has written since.
TEST_F(EndpointFile, IsRemovedOnlyWhileItIsOurs)
{
    Endpoint const ours { "http://127.0.0.1:47130/mcp", "token" };
    // Shares the token and differs only in the port, so comparing tokens alone would delete the
    // wrong file.
    Endpoint const second_copy { "http://127.0.0.1:47131/mcp", "token" };
    struct Case {
        char const* name;
        std::optional<Endpoint> on_disk;
        // Means that no file is there afterwards, which is why the case that never had one also
        // expects true.
        bool removed;
    };
    Case const cases[] = {
        { "ours is removed", ours, true },
        { "another copy's stays", second_copy, false },
        { "none there is no failure", std::nullopt, true },
    };
    for (auto const& c : cases) {
        // Needed because the second case leaves its file behind, and the third must start without
        // one.
        fs::remove(root() / "mcp.json");
        if (c.on_disk) {
            ASSERT_TRUE(write_endpoint_file(root(), *c.on_disk).ok());
        }
        remove_endpoint_file(root(), ours);
        EXPECT_EQ(!fs::exists(root() / "mcp.json"), c.removed) << c.name;
    }
}

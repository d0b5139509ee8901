/*
 * Covers the three stages a build's windows.json passes through: read_platform_build takes a path,
 * parse_platform_build takes parsed JSON, and check_platform_build judges the finished values.
 * Each stage has its own wording for a refusal, and the tests compare the messages, since these
 * tell which rule was applied first. Reading does not judge the values: a size or hash that fits
 * its type gets through and is left to the last stage.
 */
#include "../support/update_support.h"
#include "update/platform_build.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::update {
namespace {

using testing::TempFolder;
using testing::write_whole;

// Begins the message when the file was read as text but its content was refused. A file that could
// not be read as text gets a different message without this lead.
constexpr std::string_view lead = "the build's windows.json is not what the release workflow writes: ";

std::string data(std::string_view name)
{
    return std::string(TARNWICK_TEST_DATA) + "/" + std::string(name);
}

// Folds success and failure into one string, so a table can hold "ok" or the exact message and
// need one comparison per case.
std::string message_of(UpdateResult<PlatformBuild> const& result)
{
    return result.ok() ? std::string("ok") : result.error().message;
}

TEST(PlatformBuild, FixturesAreReadOrRefused)
{
    struct Case {
        char const* name;
        std::string message;
    };
    Case const cases[] = {
        { "windows_valid.json", "ok" },
        { "windows_array.json", "ok" },
        { "windows_duplicate_key.json", std::string(lead) + "duplicate field `size` at line 1 column 145" },
        { "windows_bom.json", std::string(lead) + "expected value at line 1 column 1" },
        { "windows_wrong_kind.json",
            std::string(lead) + "invalid type: string \"5\", expected u64 at line 1 column 139" },
        { "windows_utf16.json", "the build has no windows.json beside its installer" },
        { "windows_unknown_keys.json", std::string(lead) + "missing field `sha256` at line 1 column 124" },
        { "no_such_file.json", "the build has no windows.json beside its installer" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(message_of(read_platform_build(data(c.name))), c.message) << c.name;

    auto valid = read_platform_build(data("windows_valid.json"));
    ASSERT_TRUE(valid.ok());
    EXPECT_EQ(valid.value().version, "1.2.3");
    EXPECT_EQ(valid.value().size, 1073741824u);
    // The hash keeps its mixed case; reading does not fold it, so whoever compares hashes has to
    // allow for both cases.
    EXPECT_EQ(valid.value().sha256, "ABCDEFabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123");
    EXPECT_EQ(valid.value().commit, "c0ffee");
    auto array = read_platform_build(data("windows_array.json"));
    ASSERT_TRUE(array.ok());
    EXPECT_EQ(array.value().size, 5u);
    // An absent commit is an empty optional, not an empty string.
    EXPECT_FALSE(array.value().commit);
}

// Tests the text around the record, where FieldRules tests what is inside it.
TEST(PlatformBuild, TextFaults)
{
    TempFolder folder;
    auto const path = folder / "windows.json";
    constexpr std::string_view good
        = R"({"asset": "Tarnwick-Ossel-windows-x64-setup.exe", "sha256": "abcdefabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123", "size": 5})";
    struct Case {
        std::string_view name;
        std::string text;
        bool ok;
    };
    // White space after the record is accepted, but a second value is not, even an empty object.
    // Text with no value at all is a fault of content, so it carries the lead.
    Case const cases[] = {
        { "line ends after the record", std::string(good) + "\r\n\n", true },
        { "empty", "", false },
        { "white space only", " \n", false },
        { "a second object", std::string(good) + " {}", false },
    };
    for (auto const& c : cases) {
        write_whole(path, c.text);
        auto read = read_platform_build(path);
        EXPECT_EQ(read.ok(), c.ok) << c.name;
        if (!read.ok()) {
            EXPECT_TRUE(read.error().message.starts_with(lead)) << c.name << ": " << read.error().message;
        }
    }
    // The file has to go first, because a folder cannot be created where a file of that name
    // stands. A folder at the path is then reported like a missing file.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_EQ(message_of(read_platform_build(path)), "the build has no windows.json beside its installer");
}

// Starts from parsed JSON, so the expected messages have neither the lead nor a line and column.
TEST(PlatformBuild, FieldRules)
{
    constexpr std::string_view hash = "abcdefabcdef0123456789abcdef0123456789abcdef0123456789abcdef0123";
    // Supplies a good asset and hash; the argument adds further members and must begin with its
    // own comma, or be empty to leave size out.
    auto record = [&](std::string_view middle) {
        return "{\"asset\": \"Tarnwick-Ossel-windows-x64-setup.exe\", \"sha256\": \"" + std::string(hash) + "\""
            + std::string(middle) + "}";
    };
    struct Case {
        std::string_view name;
        std::string text;
        std::string message;
    };
    // Numbers are judged by how they are written: 1e3 is a floating point number and is reported
    // as `1000.0`, though its value is whole. Null means absent for the optional version but is a
    // type fault for the required asset. The array form has six places, so two elements are too
    // few and seven too many. Members are taken in the order given: in the last case the bad size
    // is met before the second asset, so the type fault is reported and not the repeat.
    Case const cases[] = {
        { "size as text", record(R"(, "size": "5")"), "invalid type: string \"5\", expected u64" },
        { "size with a fraction", record(R"(, "size": 123.0)"), "invalid type: floating point `123.0`, expected u64" },
        { "size negative", record(R"(, "size": -5)"), "invalid value: integer `-5`, expected u64" },
        { "size with exponent", record(R"(, "size": 1e3)"), "invalid type: floating point `1000.0`, expected u64" },
        { "size missing", record(""), "missing field `size`" },
        { "version null is absent", record(R"(, "size": 5, "version": null)"), "ok" },
        { "extra keys skipped", record(R"(, "size": 5, "extra": {"a": [null]})"), "ok" },
        { "asset null", R"({"asset": null})", "invalid type: null, expected a string" },
        { "nothing given", "{}", "missing field `asset`" },
        { "a string", R"("x")", "invalid type: string \"x\", expected struct PlatformBuild" },
        { "a number", "5", "invalid type: integer `5`, expected struct PlatformBuild" },
        { "array too short", R"(["1", "a"])", "invalid length 2, expected struct PlatformBuild with 6 elements" },
        { "array too long", R"([null, "a", "h", 1, null, null, 7])",
            "invalid length 7, expected fewer elements in array" },
        { "type fault before a later repeat", R"({"size": "x", "asset": "a", "asset": "b"})",
            "invalid type: string \"x\", expected u64" },
    };
    for (auto const& c : cases) {
        auto parsed = json::parse(c.text);
        // The case text must itself be valid JSON, or the message compared below would not come
        // from parse_platform_build.
        ASSERT_TRUE(parsed.ok()) << c.name;
        auto read = parse_platform_build(parsed.value());
        EXPECT_EQ(read.ok() ? std::string("ok") : read.error().message, c.message) << c.name;
    }
}

// The order is name, size, hash, and the first failure is the one reported. "a.exe" with size 0
// and hash "x" is refused for its name; a good name with 1073741825 bytes and hash "x" is refused
// for its size.
TEST(PlatformBuild, ChecksInOrder)
{
    constexpr std::string_view hash = "abcdefABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123";
    // Sets just the three checked members; the optional ones stay empty, which the check accepts.
    auto build = [&](std::string asset, std::uint64_t size, std::string sha) {
        PlatformBuild made;
        made.asset = std::move(asset);
        made.size = size;
        made.sha256 = std::move(sha);
        return made;
    };
    std::string const name = installer_name;
    struct Case {
        std::string_view name;
        PlatformBuild build;
        std::string message;
    };
    // Sizes from 1 to 1073741824 (1 GiB) pass, both ends included. The name is compared exactly,
    // so another case or a leading folder fails, while the hash may use either case. Dropping one
    // character gives 63; adding a line end, a space or "g" brings it back to 64, so those cases
    // prove that the characters are checked and not just the length.
    Case const cases[] = {
        { "sound", build(name, 1, std::string(hash)), "ok" },
        { "largest", build(name, 1073741824, std::string(hash)), "ok" },
        { "upper case hash", build(name, 5, "ABCDEFABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123"), "ok" },
        { "other case name", build("tarnwick-ossel-windows-x64-setup.exe", 5, std::string(hash)),
            "the build's installer is called tarnwick-ossel-windows-x64-setup.exe, not "
            "Tarnwick-Ossel-windows-x64-setup.exe" },
        { "name with a folder", build("x/" + name, 5, std::string(hash)),
            "the build's installer is called x/Tarnwick-Ossel-windows-x64-setup.exe, not "
            "Tarnwick-Ossel-windows-x64-setup.exe" },
        { "everything wrong", build("a.exe", 0, "x"),
            "the build's installer is called a.exe, not Tarnwick-Ossel-windows-x64-setup.exe" },
        { "empty", build(name, 0, std::string(hash)), "the build says its installer is 0 bytes" },
        { "too large and bad hash", build(name, 1073741825, "x"), "the build says its installer is 1073741825 bytes" },
        { "hash of 63", build(name, 5, std::string(hash.substr(1))), "the build's SHA-256 is not a hash" },
        { "hash of 65", build(name, 5, std::string(hash) + "0"), "the build's SHA-256 is not a hash" },
        { "hash with a line end", build(name, 5, std::string(hash.substr(1)) + "\n"),
            "the build's SHA-256 is not a hash" },
        { "hash with a space", build(name, 5, " " + std::string(hash.substr(1))), "the build's SHA-256 is not a hash" },
        { "hash not hexadecimal", build(name, 5, std::string(hash.substr(1)) + "g"),
            "the build's SHA-256 is not a hash" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(message_of(check_platform_build(c.build)), c.message) << c.name;
}

}
}

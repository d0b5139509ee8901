/*
 * Checks the rules for paths and names inside the project folder: which text is accepted, what it
 * becomes and which message a refusal carries. The tests are mostly tables, with errors compared
 * by their full wording, since that quotes the input back. One test ties two functions together: a
 * name that check_name accepts must also pass normalize_rel_path once it is trimmed and joined to
 * a folder.
 */
#include "paths/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using namespace std::string_literals;

// Turns either outcome into one string so that a table needs a single column for both. The prefix
// keeps the project root, an empty path, apart from a failure.
std::string describe(Expected<std::string, PathError> const& result)
{
    if (result.ok())
        return "ok:" + result.value();
    return "error:" + CoreError(result.error()).message();
}

TEST(NormalizeRelPath, Table)
{
    struct Case {
        std::string name;
        // Inputs with a null byte are written with the s suffix, because a plain literal would be
        // cut off at that byte.
        std::string input;
        std::string expected;
    };
    // Both kinds of slash separate, and parts that are empty or a single dot are dropped. Text
    // made only of these is the root, not an absolute path. Being absolute is tested before "..",
    // so "/../x" gets the first message. A ".." is refused even where it would stay inside, as in
    // "a/../b". A single ASCII letter followed by a colon counts as a drive at the start of a part
    // at any depth, so "a/z:b" is refused but "a/bc:d" is not.
    Case const cases[] = {
        { "empty is the root", "", "ok:" },
        { "separators only", "/\\//", "ok:" },
        { "single slash", "/", "ok:" },
        { "dots and separators", "./.\\./", "ok:" },
        { "plain", "a/b.md", "ok:a/b.md" },
        { "mixed and doubled separators", "a\\b//c/./d", "ok:a/b/c/d" },
        { "trailing separator dropped", "a/b/", "ok:a/b" },
        { "blanks and case kept", " A /b ", "ok: A /b " },
        { "three dots is ordinary", "a/...", "ok:a/..." },
        { "dot blank dot is ordinary", ". .", "ok:. ." },
        { "letters before colon", "Ca:b", "ok:Ca:b" },
        { "digit colon", "1:x", "ok:1:x" },
        { "colon later in part", "a/bc:d", "ok:a/bc:d" },
        { "absolute", "/etc/passwd", "error:\"/etc/passwd\" is an absolute path; use a path relative to the project folder" },
        { "absolute backslash", "\\a", "error:\"\\a\" is an absolute path; use a path relative to the project folder" },
        { "absolute before dotdot", "/../x", "error:\"/../x\" is an absolute path; use a path relative to the project folder" },
        { "absolute UNC", "\\\\server\\share", "error:\"\\\\server\\share\" is an absolute path; use a path relative to the project folder" },
        { "dotdot alone", "..", "error:\"..\" leaves the project folder" },
        { "dotdot not resolved", "a/../b", "error:\"a/../b\" leaves the project folder" },
        { "dotdot with backslash", "a\\..", "error:\"a\\..\" leaves the project folder" },
        { "upper drive", "C:", "error:\"C:\" leaves the project folder" },
        { "lower drive", "c:", "error:\"c:\" leaves the project folder" },
        { "drive relative", "C:notes", "error:\"C:notes\" leaves the project folder" },
        { "drive with more parts", "d:/x/y", "error:\"d:/x/y\" leaves the project folder" },
        { "drive backslash", "c:\\Windows", "error:\"c:\\Windows\" leaves the project folder" },
        { "drive deeper", "a/z:b", "error:\"a/z:b\" leaves the project folder" },
        { "nul", "a/b\0c"s, "error:\"a/b\0c\" leaves the project folder"s },
    };
    for (auto const& c : cases)
        EXPECT_EQ(describe(normalize_rel_path(c.input)), c.expected) << c.name;
}

TEST(CheckName, Table)
{
    struct Case {
        std::string name;
        std::string input;
        std::string expected; // "" for accepted
    };
    // The name is judged as if its outer blanks were gone, but it is not trimmed, and the message
    // quotes it as given. So " .. " is refused as "..", blanks included in the quotes. Wide and
    // non-breaking blanks count as blanks too, which makes a name of nothing else empty.
    Case const cases[] = {
        { "plain", "clip.mp4", "" },
        { "blanks round it are for the caller to trim", "  clip.mp4 ", "" },
        { "three dots", "...", "" },
        { "colon later", "ab:c", "" },
        { "digit colon", "1:x", "" },
        { "empty", "", "a name cannot be empty" },
        { "blanks", "   ", "a name cannot be empty" },
        { "unicode blanks", "\u3000\u00a0\t", "a name cannot be empty" },
        { "dot", ".", "\".\" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "dotdot with blanks", " .. ", "\" .. \" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "slash quoted as given", " a / b ", "\" a / b \" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "backslash", "a\\b", "\"a\\b\" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "nul", "a\0b"s, "\"a\0b\" is not a usable name: it cannot contain / or \\, or be . or .."s },
        { "drive-like name", "c:clip.mp4", "\"c:clip.mp4\" leaves the project folder" },
        { "bare drive", "D:", "\"D:\" leaves the project folder" },
        { "drive-like after blanks", " z:x", "\" z:x\" leaves the project folder" },
    };
    for (auto const& c : cases) {
        auto result = check_name(c.input);
        // An accepted name is mapped to an empty string, which no error message equals.
        EXPECT_EQ(result.ok() ? std::string() : CoreError(result.error()).message(), c.expected) << c.name;
    }
}

TEST(CheckName, EveryAcceptedNameStaysReachable)
{
    // These sit close to the drive rule without falling under it: two characters before the colon,
    // a digit, or a letter outside ASCII.
    std::string const names[] = { "clip.mp4", " x ", "ab:c", "...", "C-:x", "é:x", "9:0" };
    for (auto const& name : names) {
        ASSERT_TRUE(check_name(name).ok()) << name;
        auto trimmed = std::string(name);
        // Trims as a caller is expected to. Both searches find something, because a name of blanks
        // alone would not have been accepted.
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        auto joined = normalize_rel_path(join_rel("folder", trimmed));
        ASSERT_TRUE(joined.ok()) << name;
        EXPECT_EQ(joined.value(), "folder/" + trimmed);
    }
}

TEST(CheckNotArchive, Table)
{
    struct Case {
        std::string name;
        std::string input;
        std::string refused_part; // "" for allowed
    };
    // The archive as a whole is refused in any letter case. Paths below it are allowed only when
    // the first part is spelled exactly .archive, so ".Archive/a.md" is refused. The rule looks at
    // the first part alone and at all of it, which leaves a/.Archive and .archived free.
    Case const cases[] = {
        { "archive itself", ".archive", ".archive" },
        { "archive in capitals", ".ARCHIVE", ".ARCHIVE" },
        { "archive mixed case", ".Archive", ".Archive" },
        { "first part in other case", ".Archive/a.md", ".Archive" },
        { "inside the archive", ".archive/a.md", "" },
        { "deep inside the archive", ".archive/x/y", "" },
        { "archive part below the top", "a/.Archive", "" },
        { "begins with archive", ".archived", "" },
        { "begins with archive, other case", ".ARCHIVED/x", "" },
        { "root", "", "" },
    };
    for (auto const& c : cases) {
        auto result = check_not_archive(c.input);
        if (c.refused_part.empty()) {
            EXPECT_TRUE(result.ok()) << c.name;
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.name;
        // The error carries the part as it was typed, not its lower-case form.
        EXPECT_EQ(result.error(), CoreError::archive_reserved(c.refused_part)) << c.name;
    }
}

TEST(TextHelpers, JoinParentFileName)
{
    struct Case {
        std::string path;
        std::string parent;
        std::string file_name;
    };
    Case const cases[] = {
        { "a/b/c.md", "a/b", "c.md" },
        { "c.md", "", "c.md" },
        { "", "", "" },
        { "a/b", "a", "b" },
    };
    // For a path with a single part the parent is the empty string, which stands for the root.
    for (auto const& c : cases) {
        EXPECT_EQ(parent_rel(c.path), c.parent) << c.path;
        EXPECT_EQ(file_name_of(c.path), c.file_name) << c.path;
    }
    // Joining to the root adds no slash; a leading one would make the result an absolute path.
    EXPECT_EQ(join_rel("", "x"), "x");
    EXPECT_EQ(join_rel("a/b", "x"), "a/b/x");
    EXPECT_EQ(manifest_path(), "tarnwick/project.json");
}

TEST(TextHelpers, ExtensionLower)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // A dot in first place does not start an extension, so .gitignore has none, while the second
    // dot in "..x" does. Only the last dot counts, and only ASCII letters are lower-cased, which
    // is why the Ä stays.
    Case const cases[] = {
        { "Photo.JPG", "jpg" },
        { "a.tar.GZ", "gz" },
        { ".gitignore", "" },
        { "..x", "x" },
        { "noext", "" },
        { "notes.", "" },
        { "Ü.MÄP", "mÄp" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(extension_lower(c.input), c.expected) << c.input;
}

// The media folder sits inside the given folder, and for an empty one directly at the root.
TEST(TextHelpers, MediaPath)
{
    EXPECT_EQ(media_path("", "part-1"), "media/part-1");
    EXPECT_EQ(media_path("Videos/Intro", "part-2"), "Videos/Intro/media/part-2");
}

TEST(ImportFileName, Table)
{
    struct Case {
        std::string name;
        std::optional<std::string> given;
        std::string fallback;
        std::optional<std::string> extension;
        std::string expected;
    };
    // The steps have an order. A given name wins unless it is blank, then only the part after the
    // last slash of either kind is kept, and an empty part, "." or ".." is replaced by "media".
    // The extension comes last and only if there is no dot yet. Replacing ".." first is what lets
    // it become "media.png"; its dots would otherwise block the extension.
    Case const cases[] = {
        { "given name trimmed", "  shot.png ", "x", std::nullopt, "shot.png" },
        { "given name gets extension", "shot", "x", "png", "shot.png" },
        { "dot anywhere blocks extension", "my.shot", "x", "png", "my.shot" },
        { "blank name falls back", "   ", "clips/a.mp4", "mp4", "a.mp4" },
        { "no name falls back", std::nullopt, "https://example.org/v/clip", "mp4", "clip.mp4" },
        { "fallback ends with separator", std::nullopt, "https://example.org/", "mp4", "media.mp4" },
        { "windows path fallback", std::nullopt, "C:\\Users\\me\\Take 1.wav", std::nullopt, "Take 1.wav" },
        { "given name with folders", "a\\b/c.txt", "x", std::nullopt, "c.txt" },
        { "dotdot becomes media", "..", "x", "png", "media.png" },
        { "dot becomes media", std::nullopt, "a/.", std::nullopt, "media" },
        { "empty fallback", std::nullopt, "", "png", "media.png" },
    };
    for (auto const& c : cases) {
        // The function takes optional views while the table owns strings, so the values are
        // converted by hand. The views point into the table row, which outlives the call.
        std::optional<std::string_view> given;
        if (c.given)
            given = *c.given;
        std::optional<std::string_view> extension;
        if (c.extension)
            extension = *c.extension;
        EXPECT_EQ(import_file_name(given, c.fallback, extension), c.expected) << c.name;
    }
}

}
}

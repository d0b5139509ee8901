/*
 * Checks the texts, variant numbers and construction rules of the error types by comparing them
 * with literals. One table of name, error and expected text feeds two tests: the first compares
 * the rendered text, the second looks for gaps in the table and checks the style of its texts. The
 * remaining tests hold small tables of their own, for variant numbers and for I/O errors, or check
 * at compile time that the error classes have no default constructor. The shared table is rebuilt
 * on each call, so the tests hold no common state and can run in any order.
 */
#include "error/core_error.h"

#include "export/export_error.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace tarnwick {
namespace {

// One row of the message table. The name goes into failure output and takes no part in a
// comparison. The expected text is the whole message, so a single changed word or punctuation mark
// fails the row.
struct Case {
    std::string name;
    CoreError error;
    std::string expected;
};

// The timeline and recording errors are passed as they are and convert to CoreError when the row
// is made. A new CoreError variant needs a row here, or the coverage test below fails.
std::vector<Case> message_cases()
{
    using TL = TimelineLoadError;
    using TE = TimelineEditError;
    using RL = RecordingLoadError;
    using RE = RecordingEditError;
    // Arguments do not follow the order of the text: too_large takes size, limit, path, so
    // (3000000, 2097152, "big.txt") reads as the path first and then the two numbers. The row with
    // 18446744073709551615 uses the largest 64-bit unsigned value, which would print as -1 if the
    // size passed through a signed 64-bit type on its way into the text.
    return {
        { "path leaves project", PathError::leaves_project("a/../b"), "\"a/../b\" leaves the project folder" },
        { "path absolute", PathError::absolute_path("/etc/x"),
            "\"/etc/x\" is an absolute path; use a path relative to the project folder" },
        { "path empty name", PathError::empty_name(), "a name cannot be empty" },
        { "path bad name keeps blanks", PathError::bad_name(" a / b "),
            "\" a / b \" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "missing", CoreError::missing("pages/a.md"), "\"pages/a.md\" does not exist" },
        { "exists", CoreError::exists("a.md"), "\"a.md\" already exists" },
        { "not folder", CoreError::not_folder("a.md"), "\"a.md\" is not a folder" },
        { "not timeline", CoreError::not_timeline("Intro"), "\"Intro\" is not a timeline" },
        { "not recording", CoreError::not_recording("Voice"), "\"Voice\" is not a recording" },
        { "project root", CoreError::project_root(), "the project folder itself cannot be changed that way" },
        { "archive root", CoreError::archive_root(), "the archive folder itself cannot be renamed, moved or archived" },
        { "archive reserved", CoreError::archive_reserved(".Archive"),
            "\".Archive\" is reserved for the project's archive; choose another name (archiving something puts it "
            "there)" },
        { "already archived", CoreError::already_archived(".archive/a"), "\".archive/a\" is already in the archive" },
        { "not archived", CoreError::not_archived("a.md"),
            "only archived files and folders can be deleted permanently; archive \"a.md\" first" },
        { "into itself", CoreError::into_itself(), "a folder cannot be moved into itself" },
        { "bad json", CoreError::bad_json("t/metadata.json", "expected value at line 1 column 1"),
            "\"t/metadata.json\" is not valid JSON (expected value at line 1 column 1), so it was left as it is; fix "
            "it with write_text_file first" },
        { "pinned and done", CoreError::pinned_and_done(),
            "a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it" },
        { "no review", CoreError::no_review("a.md"), "\"a.md\" has no agent changes to review" },
        { "nothing to undo", CoreError::nothing_to_undo(), "there is nothing to undo on this timeline" },
        { "nothing to redo", CoreError::nothing_to_redo(), "there is nothing to redo on this timeline" },
        { "not text", CoreError::not_text("a.png"), "\"a.png\" is not a text file, so it was left as it is" },
        { "timeline own file", CoreError::timeline_own_file("t/metadata.json"),
            "\"t/metadata.json\" is a timeline's own file; change the timeline with its tools instead" },
        { "recording own file", CoreError::recording_own_file("r/metadata.json"),
            "\"r/metadata.json\" is a recording's own file; change the recording with its tools instead" },
        { "take orphaned ends with the file", CoreError::take_orphaned("line-3", "r/takes/line-3/take-1.wav"),
            "line \"line-3\" was taken out of the recording while it was being read, so this take is on no line. Its "
            "file is kept, as r/takes/line-3/take-1.wav" },
        { "too large names path, size, limit", CoreError::too_large(3000000, 2097152, "big.txt"),
            "\"big.txt\" is 3000000 bytes, more than the 2097152 a text file can be read at" },
        { "too large with the largest size", CoreError::too_large(18446744073709551615ull, 2097152, "x"),
            "\"x\" is 18446744073709551615 bytes, more than the 2097152 a text file can be read at" },
        { "timeline not timeline", TL { TL::NotTimeline {} }, "this folder's metadata.json is not a timeline" },
        { "timeline old app", TL { TL::MadeInOldApp {} },
            "this timeline was made in Tarnwick Ossel Old; its entries point at clips, not files, so it opens "
            "there" },
        { "timeline too new", TL { TL::TooNew { 9 } }, "this timeline was written by a newer Tarnwick Ossel (version 9)" },
        { "timeline unreadable", TL { TL::Unreadable { "EOF while parsing a value" } },
            "the timeline file cannot be read: EOF while parsing a value" },
        { "edit no scene", TE { TE::NoScene { "scene-4" } }, "there is no scene \"scene-4\" in this timeline" },
        { "edit no part", TE { TE::NoPart { "part-2" } }, "there is no part \"part-2\" in this timeline" },
        { "edit no option", TE { TE::NoOption { "part-2", "option-7" } }, "part \"part-2\" has no option \"option-7\"" },
        { "edit too short", TE { TE::TooShort {} }, "a scene must last at least 0.25 seconds" },
        { "edit not finite", TE { TE::NotFinite { "duration" } }, "duration must be a finite number" },
        { "edit no options", TE { TE::NoOptions { "part-1" } }, "part \"part-1\" has no options to choose between" },
        { "edit part needs name", TE { TE::PartNeedsName {} },
            "a part needs a name, such as \"Visuals\" or \"Narration\"" },
        { "recording invalid", RL { RL::Invalid { "missing field `lines`" } },
            "metadata.json is not valid: missing field `lines`" },
        { "recording not recording", RL { RL::NotRecording {} }, "metadata.json is not a recording" },
        { "recording too new", RL { RL::TooNew { 2 } },
            "this recording was written by a newer Tarnwick Ossel (version 2); update the app to open it" },
        { "recording no line", RE { RE::NoLine { "line-1" } }, "there is no line \"line-1\" in this recording" },
        { "recording no take", RE { RE::NoTake { "take-1" } }, "there is no take \"take-1\" in this recording" },
        { "recording needs words", RE { RE::LineNeedsWords {} }, "a line needs words to read" },
        { "recording one take", RE { RE::LineHasTakes { "line-2", "a take" } },
            "line \"line-2\" has a take recorded; its takes stay with it, so it can't be removed (archive the whole "
            "recording instead)" },
        { "recording four takes", RE { RE::LineHasTakes { "line-2", "4 takes" } },
            "line \"line-2\" has 4 takes recorded; its takes stay with it, so it can't be removed (archive the whole "
            "recording instead)" },
        { "recording take too short", RE { RE::TakeTooShort {} }, "a take must be longer than nothing" },
        { "io is the text alone", io_error_to_core(IoError::already_exists("/p/x")), "/p/x already exists" },
        { "io of a system error", io_error_to_core(IoError::from_os(2, "No such file or directory")),
            "No such file or directory (os error 2)" },
    };
}

// Compares two ways of getting the text with the same row: message(), which returns it, and
// core_error_display(), which writes it into a string the caller owns. Checking both keeps them
// from drifting apart.
TEST(CoreErrorMessage, EveryVariantHasItsText)
{
    for (auto const& c : message_cases()) {
        // EXPECT rather than ASSERT, so one wrong text does not hide the rows after it.
        EXPECT_EQ(c.error.message(), c.expected) << c.name;
        // The sink starts with text of its own because core_error_display must append. A version
        // that assigned instead would lose "lead-in: ", and an empty sink could not show the
        // difference.
        std::string sink = "lead-in: ";
        core_error_display(c.error, sink);
        EXPECT_EQ(sink, "lead-in: " + c.expected) << c.name;
    }
}

// Reads the expected texts for its style checks, not message(), so it depends on the test above to
// tie the two together.
TEST(CoreErrorMessage, EveryVariantIsCoveredAndNoneEndsWithAFullStop)
{
    // One flag per alternative, counted from the type itself. When an alternative is added the
    // vector grows with it, and the new flag stays false until a row covers it.
    std::vector<bool> seen(std::variant_size_v<CoreError::Variant>, false);
    for (auto const& c : message_cases()) {
        // at() throws on an index past the end, so an unexpected number becomes a test failure
        // instead of a write outside the vector.
        seen.at(c.error.index()) = true;
        // Must come before back() and front(), which are undefined on an empty string. ASSERT
        // leaves the test at once, where EXPECT would carry on into them.
        ASSERT_FALSE(c.expected.empty()) << c.name;
        // The bad-name text ends by quoting "..", which is no full stop.
        bool bad_name = c.error.is<CoreError::Path>() && c.error.get_if<CoreError::Path>()->error.is<PathError::BadName>();
        if (!bad_name) {
            EXPECT_NE(c.expected.back(), '.') << c.name;
        }
        // Texts open in lower case or with a quoted path, so they read on after a lead-in. Io is
        // exempt because it passes on the system's own words, as in "No such file or directory (os
        // error 2)".
        char first = c.expected.front();
        EXPECT_TRUE((first >= 'a' && first <= 'z') || first == '"' || first == '/' || c.error.is<CoreError::Io>())
            << c.name;
    }
    // Indexes run from 0 to 26. The size follows the type but this number does not, so adding or
    // removing a variant fails here until the line is changed as well.
    EXPECT_EQ(seen.size(), 27u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i]) << "variant " << i << " has no case";
}

// Compares index() with written numbers, so a variant inserted in the middle shifts those after it
// and fails here: one placed ahead of the project root error would turn its 6 into a 7. The
// coverage test cannot notice a changed order, as it asks only that each index turns up.
TEST(CoreErrorMessage, VariantNumbersFollowTheDeclaredOrder)
{
    struct Numbered {
        CoreError error;
        std::size_t index;
    };
    // The payloads are arbitrary, because the index depends on which alternative is held and not
    // on what it holds.
    Numbered const cases[] = {
        { CoreError::path(PathError::empty_name()), 0 },
        { CoreError::missing("a"), 1 },
        { CoreError::project_root(), 6 },
        { CoreError::archive_reserved("a"), 8 },
        { CoreError::bad_json("a", "b"), 12 },
        { CoreError::take_orphaned("a", "b"), 20 },
        { CoreError::too_large(1, 2, "a"), 21 },
        { TimelineLoadError { TimelineLoadError::NotTimeline {} }, 22 },
        { TimelineEditError { TimelineEditError::TooShort {} }, 23 },
        { RecordingLoadError { RecordingLoadError::NotRecording {} }, 24 },
        { RecordingEditError { RecordingEditError::TakeTooShort {} }, 25 },
        { CoreError::io("x"), 26 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.error.index(), c.index) << c.error.message();
}

// Follows each I/O error from its factory to the CoreError message, checking the kind, the text
// and the path as separate values.
TEST(IoErrorText, StoreTemplates)
{
    struct IoCase {
        std::string name;
        IoError error;
        IoErrorKind kind;
        std::string text;
        std::string path;
    };
    // Different texts can share a kind: is_a_file and not_a_folder both give NotFolder. The
    // reverse also holds, since a refusal made by permission_denied has the kind PermissionDenied,
    // while system error 13 with nearly the same meaning has the kind Os and carries its number in
    // the text.
    IoCase const cases[] = {
        { "not found", IoError::not_found("a/b"), IoErrorKind::NotFound, "a/b does not exist", "a/b" },
        { "already exists", IoError::already_exists("a"), IoErrorKind::AlreadyExists, "a already exists", "a" },
        { "is a file", IoError::is_a_file("a"), IoErrorKind::NotFolder, "a is a file", "a" },
        { "not a folder", IoError::not_a_folder("/p/f"), IoErrorKind::NotFolder, "/p/f is not a folder", "/p/f" },
        { "link refusal quotes the path", IoError::permission_denied("a/b", "goes through a link"),
            IoErrorKind::PermissionDenied, "\"a/b\" goes through a link", "a/b" },
        { "system", IoError::from_os(13, "Permission denied"), IoErrorKind::Os, "Permission denied (os error 13)", "" },
        // The path rides along without changing the text.
        { "system on a path", IoError::from_os(28, "No space left on device", "/p/v.mp4"), IoErrorKind::Os,
            "No space left on device (os error 28)", "/p/v.mp4" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(c.error.kind, c.kind) << c.name;
        EXPECT_EQ(c.error.text, c.text) << c.name;
        EXPECT_EQ(c.error.path, c.path) << c.name;
        // The conversion passes the text on unchanged. A path therefore shows in the message only
        // where the text already has it, and the system error on /p/v.mp4 reads the same as one
        // without a path.
        EXPECT_EQ(io_error_to_core(c.error).message(), c.text) << c.name;
    }
}

// A success holds no error, so no error class needs a default value that
// would read as a failure ("exporting needs ffmpeg" for a successful export).
TEST(ErrorClasses, HaveNoDefaultAndSuccessHoldsNone)
{
    // These are settled by the compiler, so giving one of the classes a default constructor stops
    // the build instead of failing a test run.
    static_assert(!std::is_default_constructible_v<CoreError>);
    static_assert(!std::is_default_constructible_v<PathError>);
    static_assert(!std::is_default_constructible_v<TimelineLoadError>);
    static_assert(!std::is_default_constructible_v<TimelineEditError>);
    static_assert(!std::is_default_constructible_v<RecordingLoadError>);
    static_assert(!std::is_default_constructible_v<RecordingEditError>);
    static_assert(!std::is_default_constructible_v<ExportError>);

    // A void result made without arguments is a success, which is how a function with nothing to
    // return reports that it worked.
    ExportResult<void> exported;
    EXPECT_TRUE(exported.ok());
    // An error converts straight into a failed result. The ASSERT on ok() comes before error()
    // because a success has no error to hand out.
    ExportResult<void> refused = ExportError::empty_timeline();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(), "the timeline is empty, so there is nothing to export");
    Result<void> failed = CoreError::missing("a");
    ASSERT_FALSE(failed.ok());
    // Equality covers the payload as well as the variant: both sides are missing errors, and only
    // the path tells "a" from "b". The export tests rely on this when they compare whole errors.
    EXPECT_EQ(failed.error(), CoreError::missing("a"));
    EXPECT_NE(failed.error(), CoreError::missing("b"));
}

}
}

/*
 * Tests the edits of a recording held in memory, which is an ordered list of lines, each with its
 * takes. recording_of and sample build recordings from JSON; apply_recording_op adds, updates,
 * moves or removes a line or marks a take as kept, and append_take adds a take to a line. Edits
 * change the recording in place, so each row of a table starts from a fresh one. outcome() turns
 * the answer of an edit into one text and checks on the way that a refused edit left everything as
 * it was.
 */
#include "recording/apply_recording_op.h"
#include "recording/recording_json.h"

#include "error/core_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// The highest number that a line can be given and that nextLine can hold.
constexpr auto u64_max = std::numeric_limits<std::uint64_t>::max();

// A text that doesn't parse fails the test but still gives an empty recording, because gtest's
// ASSERT macros can't be used in a function that returns a value.
Recording recording_of(std::string_view text)
{
    auto parsed = parse_recording(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? parsed.value() : Recording {};
}

// Three lines; line-2 has one take, line-3 three.
Recording sample()
{
    // The id take-1 is there twice, on line-2 and as the last take of line-3, which the test of
    // KeepTake needs. The highest take number, 3, is neither on the first line nor the last in its
    // list.
    return recording_of(R"({"type": "recording", "nextLine": 4, "lines": [
        {"id": "line-1", "title": "Intro", "text": "Hello", "direction": "warmly"},
        {"id": "line-2", "text": "Middle", "takes": [{"id": "take-1", "path": "a", "duration": 1}]},
        {"id": "line-3", "text": "End", "takes": [
            {"id": "take-2", "path": "b", "duration": 1},
            {"id": "take-3", "path": "c", "duration": 1},
            {"id": "take-1", "path": "d", "duration": 1}]}]})");
}

// Keeps the order of the lines, so a comparison shows where a line went as well as which are left.
std::vector<std::string> line_ids(Recording const& recording)
{
    std::vector<std::string> ids;
    for (auto const& line : recording.lines)
        ids.push_back(line.id);
    return ids;
}

// What an edit answered, as one text: "line line-4", "nothing", or the
// error's message.
std::string outcome(Recording& recording, RecordingOp const& op)
{
    // The copy must be taken before the edit, which works on the recording itself.
    auto before = recording;
    auto applied = apply_recording_op(recording, op);
    if (!applied.ok()) {
        EXPECT_EQ(recording, before) << "a refused edit changed the recording";
        return CoreError(applied.error()).message();
    }
    auto const& answer = applied.value();
    // This answer stands for an edit that made no new line; for the rest, kind and id are joined,
    // as in "line line-4".
    if (answer.is<RecordingApplied::Nothing>())
        return "nothing";
    return std::string(answer.kind()) + " " + std::string(answer.id());
}

TEST(RecordingEdits, Outcomes)
{
    struct Case {
        std::string_view name;
        RecordingOp op;
        std::string expected;
        std::vector<std::string> lines;
    };
    // A place is counted from 0, and one past the end means last, so with three lines both 3 and
    // 99 add at the end. A move counts places with the line already taken out: moving line-1 to 2
    // leaves line-2 and line-3, and place 2 is then after both. Words are checked before the line
    // is looked up, so a blank text for the missing line-9 is refused for its words. The
    // ideographic space U+3000 counts as blank, and ids are compared with their case.
    Case const cases[] = {
        { "add after nextLine", AddLine { {}, {}, "New", {} }, "line line-4", { "line-1", "line-2", "line-3", "line-4" } },
        { "add first", AddLine { 0, {}, "New", {} }, "line line-4", { "line-4", "line-1", "line-2", "line-3" } },
        { "add at count is last", AddLine { 3, {}, "New", {} }, "line line-4", { "line-1", "line-2", "line-3", "line-4" } },
        { "add past the end is last", AddLine { 99, {}, "New", {} }, "line line-4", { "line-1", "line-2", "line-3", "line-4" } },
        { "add blank words", AddLine { {}, "T", " \t\u3000 ", {} }, "a line needs words to read", { "line-1", "line-2", "line-3" } },
        { "update missing line", UpdateLine { "line-9", {}, "x", {} }, "there is no line \"line-9\" in this recording", { "line-1", "line-2", "line-3" } },
        { "update blank words before lookup", UpdateLine { "line-9", {}, "  ", {} }, "a line needs words to read", { "line-1", "line-2", "line-3" } },
        { "update nothing", UpdateLine { "line-1", {}, {}, {} }, "nothing", { "line-1", "line-2", "line-3" } },
        { "move to own place", MoveLine { "line-2", 1 }, "nothing", { "line-1", "line-2", "line-3" } },
        { "move first", MoveLine { "line-3", 0 }, "nothing", { "line-3", "line-1", "line-2" } },
        { "move past the end", MoveLine { "line-1", 99 }, "nothing", { "line-2", "line-3", "line-1" } },
        { "move to last place", MoveLine { "line-1", 2 }, "nothing", { "line-2", "line-3", "line-1" } },
        { "move missing", MoveLine { "line-7", 0 }, "there is no line \"line-7\" in this recording", { "line-1", "line-2", "line-3" } },
        { "remove without takes", RemoveLine { "line-1" }, "nothing", { "line-2", "line-3" } },
        { "remove with a take", RemoveLine { "line-2" },
            "line \"line-2\" has a take recorded; its takes stay with it, so it can't be removed (archive the whole recording instead)",
            { "line-1", "line-2", "line-3" } },
        { "remove with three takes", RemoveLine { "line-3" },
            "line \"line-3\" has 3 takes recorded; its takes stay with it, so it can't be removed (archive the whole recording instead)",
            { "line-1", "line-2", "line-3" } },
        { "remove missing", RemoveLine { "Line-1" }, "there is no line \"Line-1\" in this recording", { "line-1", "line-2", "line-3" } },
        { "keep take", KeepTake { "take-3", true }, "nothing", { "line-1", "line-2", "line-3" } },
        { "keep missing take", KeepTake { "take-9", true }, "there is no take \"take-9\" in this recording", { "line-1", "line-2", "line-3" } },
    };
    for (auto const& c : cases) {
        auto recording = sample();
        // outcome() makes the edit, so the line ids have to be read after it.
        EXPECT_EQ(outcome(recording, c.op), c.expected) << c.name;
        EXPECT_EQ(line_ids(recording), c.lines) << c.name;
    }
}

TEST(RecordingEdits, AddLineTrimsAndRaisesNextLine)
{
    auto recording = recording_of(R"({"type": "recording"})");
    // The title holds only spaces, one of them the no-break space U+00A0, so trimming leaves
    // nothing and the title is absent rather than empty. Words and direction lose the spaces
    // around them but keep those inside.
    EXPECT_EQ(outcome(recording, AddLine { {}, " \u00a0 ", "  Hello world \n", "  softly " }), "line line-1");
    EXPECT_EQ(recording.next_line, 2u);
    auto const& line = recording.lines.at(0);
    EXPECT_FALSE(line.title.has_value());
    EXPECT_EQ(line.text, "Hello world");
    EXPECT_EQ(line.direction, std::optional<std::string>("softly"));
    EXPECT_TRUE(line.takes.empty());
    // The newline right after the 2 means that no comma follows, so nextLine is the last key
    // written in its object.
    EXPECT_NE(recording_json_text(recording).find("\"nextLine\": 2\n"), std::string::npos);
}

// After the removal the highest id left is line-1, which alone would give line-2 again. nextLine,
// still 3, keeps that number from being used twice.
TEST(RecordingEdits, RemovedLineNumberIsNotGivenAgain)
{
    auto recording = recording_of(R"({"type": "recording", "nextLine": 3, "lines": [{"id": "line-1"}, {"id": "line-2"}]})");
    EXPECT_EQ(outcome(recording, RemoveLine { "line-2" }), "nothing");
    EXPECT_EQ(outcome(recording, AddLine { {}, {}, "again", {} }), "line line-3");
    EXPECT_EQ(recording.next_line, 4u);
}

TEST(RecordingEdits, NewLineNumbers)
{
    struct Case {
        std::string_view name;
        std::string_view document;
        std::string expected;
        std::uint64_t next_line;
    };
    // The new number is the larger of nextLine and the highest counted id plus one, and nextLine
    // is then set one above it: with nextLine 2 and line-9 the line becomes line-10 and nextLine
    // 11. An id counts if digits, with at most one plus sign before them, follow "line-", so
    // line-+4 counts as 4 and line-007 as 7, which gives 8. 18446744073709551616 is one more than
    // 64 bits can hold and is passed over.
    Case const cases[] = {
        { "first line", R"({"type": "recording"})", "line line-1", 2 },
        { "above the highest", R"({"type": "recording", "lines": [{"id": "line-9"}, {"id": "intro"}]})", "line line-10", 11 },
        { "plus sign and zeros count", R"({"type": "recording", "lines": [{"id": "line-+4"}, {"id": "line-007"}]})", "line line-8", 9 },
        { "other forms do not count", R"({"type": "recording", "lines": [{"id": "line-x"}, {"id": "line-"}, {"id": "line--4"}, {"id": "line-+"}, {"id": "Line-5"}, {"id": "line-2a"}, {"id": "line-++2"}]})", "line line-1", 2 },
        { "nextLine above the ids", R"({"type": "recording", "nextLine": 50, "lines": [{"id": "line-9"}]})", "line line-50", 51 },
        { "ids above nextLine", R"({"type": "recording", "nextLine": 2, "lines": [{"id": "line-9"}]})", "line line-10", 11 },
        { "too large to count", R"({"type": "recording", "lines": [{"id": "line-18446744073709551616"}]})", "line line-1", 2 },
        // The counters stay at the 64-bit limit instead of wrapping to 0.
        { "highest id at the limit", R"({"type": "recording", "lines": [{"id": "line-18446744073709551615"}]})", "line line-18446744073709551615", u64_max },
        { "nextLine at the limit", R"({"type": "recording", "nextLine": 18446744073709551615, "lines": [{"id": "line-3"}]})", "line line-18446744073709551615", u64_max },
        { "just below the limit", R"({"type": "recording", "lines": [{"id": "line-18446744073709551614"}]})", "line line-18446744073709551615", u64_max },
    };
    for (auto const& c : cases) {
        auto recording = recording_of(c.document);
        // The words must not be blank, or the edit would be refused before any number is given.
        EXPECT_EQ(outcome(recording, AddLine { {}, {}, "words", {} }), c.expected) << c.name;
        EXPECT_EQ(recording.next_line, c.next_line) << c.name;
    }
}

TEST(RecordingEdits, UpdateLineFields)
{
    struct Case {
        std::string_view name;
        UpdateLine op;
        std::optional<std::string> title;
        std::string text;
        std::optional<std::string> direction;
    };
    // A field left out, written {}, keeps its value, while one that is given but blank clears the
    // title or direction. The words can't be cleared this way, since blank words are refused.
    Case const cases[] = {
        { "absent keeps all", UpdateLine { "line-1", {}, {}, {} }, "Intro", "Hello", "warmly" },
        { "empty direction clears", UpdateLine { "line-1", {}, {}, "" }, "Intro", "Hello", std::nullopt },
        { "blank title clears", UpdateLine { "line-1", "   ", {}, {} }, std::nullopt, "Hello", "warmly" },
        { "values are trimmed", UpdateLine { "line-1", " New ", "\tNew words ", " loud " }, "New", "New words", "loud" },
    };
    for (auto const& c : cases) {
        auto recording = sample();
        EXPECT_EQ(outcome(recording, c.op), "nothing") << c.name;
        auto const& line = recording.lines.at(0);
        EXPECT_EQ(line.title, c.title) << c.name;
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.direction, c.direction) << c.name;
    }
}

// A take has its own copy of the words that were read, so it still tells what was spoken after the
// line is rewritten.
TEST(RecordingEdits, UpdatedWordsLeaveTakesAlone)
{
    auto recording = recording_of(R"({"type": "recording", "lines": [{"id": "line-1", "text": "old", "takes": [{"id": "take-1", "path": "p", "duration": 1, "text": "old"}]}]})");
    EXPECT_EQ(outcome(recording, UpdateLine { "line-1", {}, "new", {} }), "nothing");
    EXPECT_EQ(recording.lines[0].text, "new");
    EXPECT_EQ(recording.lines[0].takes[0].text, "old");
}

// The search goes through the lines in order and stops at the first match: take-1 of line-2
// changes, and the take of the same id at the end of line-3 stays as it was.
TEST(RecordingEdits, KeepTakeChangesOnlyTheFirstInReadingOrder)
{
    auto recording = sample();
    EXPECT_EQ(outcome(recording, KeepTake { "take-1", true }), "nothing");
    EXPECT_TRUE(recording.lines[1].takes[0].kept);
    EXPECT_FALSE(recording.lines[2].takes[2].kept);
    // The edit sets a value and doesn't flip it, so keeping a kept take again leaves it kept.
    EXPECT_EQ(outcome(recording, KeepTake { "take-1", true }), "nothing");
    EXPECT_TRUE(recording.lines[1].takes[0].kept);
    EXPECT_EQ(outcome(recording, KeepTake { "take-1", false }), "nothing");
    EXPECT_FALSE(recording.lines[1].takes[0].kept);
}

TEST(RecordingEdits, RemovedLineTakesItsExtraKeys)
{
    // line-1 has a key, mood, of its own, which must not get in the way of removing it. nextLine
    // stays 5, as a removal doesn't lower it.
    auto recording = recording_of(R"({"type": "recording", "nextLine": 5, "lines": [{"id": "line-1", "mood": 1}, {"id": "line-2"}]})");
    EXPECT_EQ(outcome(recording, RemoveLine { "line-1" }), "nothing");
    EXPECT_EQ(line_ids(recording), std::vector<std::string> { "line-2" });
    EXPECT_EQ(recording.next_line, 5u);
}

// An empty text makes append_take use the words of the line. The path names line-1 whatever line
// the take goes to; append_take doesn't compare the two, as the tests that add to line "b" show.
TakeInput take_input(double duration, std::string text = "", std::vector<std::uint8_t> peaks = {})
{
    TakeInput input;
    input.path = "takes/line-1/take-01.wav";
    input.recorded_at = "2026-12-21T10:00:00Z";
    input.text = std::move(text);
    input.peaks = std::move(peaks);
    input.duration = duration;
    return input;
}

TEST(RecordingTakes, AppendRefusals)
{
    struct Case {
        std::string_view name;
        std::string_view line;
        double duration;
        std::string expected;
    };
    // Negative zero equals zero and is refused with it. A NaN compares false with every number, so
    // a check that only asked whether the duration is at most 0 would let it through. The duration
    // is checked before the line is looked up, so line-9 with 0.0 gets the message about the
    // duration.
    Case const cases[] = {
        { "zero", "line-1", 0.0, "a take must be longer than nothing" },
        { "negative zero", "line-1", -0.0, "a take must be longer than nothing" },
        { "negative", "line-1", -1.0, "a take must be longer than nothing" },
        { "infinite", "line-1", std::numeric_limits<double>::infinity(), "a take must be longer than nothing" },
        { "not a number", "line-1", std::nan(""), "a take must be longer than nothing" },
        { "duration checked before line", "line-9", 0.0, "a take must be longer than nothing" },
        { "no line", "line-9", 1.0, "there is no line \"line-9\" in this recording" },
    };
    for (auto const& c : cases) {
        auto recording = sample();
        auto before = recording;
        auto id = append_take(recording.lines, c.line, take_input(c.duration));
        // Stops the test here when the take was accepted, because the next line reads the error.
        ASSERT_FALSE(id.ok()) << c.name;
        EXPECT_EQ(CoreError(id.error()).message(), c.expected) << c.name;
        EXPECT_EQ(recording, before) << c.name;
    }
}

TEST(RecordingTakes, AppendedTakeFields)
{
    auto recording = sample();
    // No words are given, so the take gets the line's "Hello". The peaks lie on both sides of 100,
    // the highest value that is kept.
    auto id = append_take(recording.lines, "line-1", take_input(2.5, "", { 0, 100, 101, 255 }));
    ASSERT_TRUE(id.ok());
    // The highest take number is 3, on another line.
    EXPECT_EQ(id.value(), "take-4");
    // line-1 had no takes in the sample, so its first one is the one just added.
    auto const& take = recording.lines[0].takes.at(0);
    EXPECT_EQ(take.id, "take-4");
    EXPECT_EQ(take.path, "takes/line-1/take-01.wav");
    EXPECT_EQ(take.duration, 2.5);
    EXPECT_EQ(take.recorded_at, "2026-12-21T10:00:00Z");
    EXPECT_EQ(take.text, "Hello");
    EXPECT_FALSE(take.kept);
    // 101 and 255 are brought down to 100, while 0 and 100 stay as given; no peak is dropped.
    EXPECT_EQ(take.peaks, (std::vector<std::uint8_t> { 0, 100, 100, 100 }));
    EXPECT_TRUE(take.extra.empty());
}

TEST(RecordingTakes, TakeWords)
{
    struct Case {
        std::string_view name;
        std::string given;
        std::string expected;
    };
    // Blank is judged by the trimmed text, and the em space U+2003 counts as a space. Words that
    // are not blank are stored just as given, with the spaces around them, unlike the words of a
    // line, which are trimmed.
    Case const cases[] = {
        { "empty takes the line", "", "Hello" },
        { "blank takes the line", " \t\u2003", "Hello" },
        { "given words kept untrimmed", "  Hello, world ", "  Hello, world " },
    };
    for (auto const& c : cases) {
        auto recording = sample();
        ASSERT_TRUE(append_take(recording.lines, "line-1", take_input(1.0, c.given)).ok()) << c.name;
        EXPECT_EQ(recording.lines[0].takes.at(0).text, c.expected) << c.name;
    }
}

TEST(RecordingTakes, TakeNumbers)
{
    struct Case {
        std::string_view name;
        std::string_view takes;
        std::string expected;
    };
    // The number is one above the highest that counts, so take-7 gives take-8.
    // 99999999999999999999 doesn't fit in 64 bits and is passed over like take-x, which leaves
    // take-1.
    Case const cases[] = {
        { "first take", "[]", "take-1" },
        { "other forms ignored", R"([{"id": "take-x", "path": "p", "duration": 1}, {"id": "take-", "path": "p", "duration": 1}, {"id": "take-7", "path": "p", "duration": 1}])", "take-8" },
        { "too large ignored", R"([{"id": "take-99999999999999999999", "path": "p", "duration": 1}])", "take-1" },
        // At the limit the number stays there rather than wrapping to take-0.
        { "at the limit", R"([{"id": "take-18446744073709551615", "path": "p", "duration": 1}])", "take-18446744073709551615" },
    };
    for (auto const& c : cases) {
        // The takes sit on line "a" and the new one goes to line "b", so the highest number must
        // be sought over all lines and not just the one that gets the take.
        auto recording = recording_of(std::string(R"({"type": "recording", "lines": [{"id": "a", "takes": )") + std::string(c.takes) + "}, {\"id\": \"b\"}]}");
        auto id = append_take(recording.lines, "b", take_input(1.0));
        ASSERT_TRUE(id.ok()) << c.name;
        EXPECT_EQ(id.value(), c.expected) << c.name;
    }
}

// The answer points at the line in the list itself, not at a copy, and is null when no id matches.
// A space at the end or another case is enough for no match.
TEST(RecordingTakes, FindLineIsExact)
{
    auto recording = sample();
    EXPECT_EQ(find_line(recording.lines, "line-2"), &recording.lines[1]);
    EXPECT_EQ(find_line(recording.lines, "line-2 "), nullptr);
    EXPECT_EQ(find_line(recording.lines, "LINE-2"), nullptr);
}

}
}

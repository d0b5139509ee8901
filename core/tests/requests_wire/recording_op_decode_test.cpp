/*
 * Checks how a recording operation is decoded from JSON, covering both accepted input and the
 * exact wording of failures. Each row takes the same path: its text is parsed, decoded and written
 * back as one line, which is compared with the expected string. The tables cover the members of an
 * object, the operation name together with the outermost value, and the positional array form.
 * Rows share no state, so their order does not matter.
 */
#include "wire/recording_op_decode.h"

#include "render.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
using test::Case;

// Text that is not JSON does not stop the test here. parse_or_fail hands back a JSON string
// instead, so a slip in a row shows up as an `invalid type: string` mismatch that quotes the
// parser's message.
std::string decoded(std::string_view text)
{
    return test::outcome(decode_recording_op(test::parse_or_fail(text)));
}

// Fixes which fault is reported when an object has several. Present members are judged first, in
// sorted key order rather than input order, so a bad `index` wins over a bad `lineId` written
// before it. Missing members come afterwards, in the operation's own order: a bare keepTake
// reports `takeId` although `kept` sorts first.
TEST(RecordingOpDecode, ObjectForm)
{
    // For an optional value, null and a left-out member both print `-`, while an empty text is
    // kept and prints as two quotes. A required member refuses null. The way a number is written
    // matters: 1e2 counts as floating point and is refused as `100.0`, though its value is whole.
    // Keys that belong to other operations are skipped even when their types are wrong.
    Case const cases[] = {
        { "addLine words only", R"({"op": "addLine", "text": "Hello"})", "AddLine index=- title=- text=\"Hello\" direction=-" },
        { "addLine nulls are absent", R"({"text": "Hello", "index": null, "title": null, "op": "addLine"})",
            "AddLine index=- title=- text=\"Hello\" direction=-" },
        { "addLine full", R"({"op": "addLine", "index": 0, "title": "T", "text": "W", "direction": "D"})",
            "AddLine index=0 title=\"T\" text=\"W\" direction=\"D\"" },
        { "addLine without words", R"({"op": "addLine"})", "missing field `text`" },
        { "addLine empty words", R"({"op": "addLine", "text": ""})", "AddLine index=- title=- text=\"\" direction=-" },
        { "addLine null words", R"({"op": "addLine", "text": null})", "invalid type: null, expected a string" },
        { "texts kept as received", R"({"op": "addLine", "text": "  a\"b\\c\n  "})", "AddLine index=- title=- text=\"  a\"b\\c\n  \" direction=-" },
        { "updateLine null title", R"({"op": "updateLine", "lineId": "line-1", "title": null})",
            "UpdateLine lineId=\"line-1\" title=- text=- direction=-" },
        { "updateLine empty title", R"({"op": "updateLine", "lineId": "line-1", "title": ""})",
            "UpdateLine lineId=\"line-1\" title=\"\" text=- direction=-" },
        { "updateLine without id", R"({"op": "updateLine", "text": "x"})", "missing field `lineId`" },
        { "moveLine", R"({"op": "moveLine", "lineId": "line-2", "index": 5})", "MoveLine lineId=\"line-2\" index=5" },
        { "moveLine negative index", R"({"op": "moveLine", "lineId": "line-2", "index": -1})", "invalid value: integer `-1`, expected usize" },
        { "moveLine fractional index", R"({"op": "moveLine", "lineId": "line-2", "index": 2.5})", "invalid type: floating point `2.5`, expected usize" },
        { "moveLine exponent index", R"({"op": "moveLine", "lineId": "line-2", "index": 1e2})", "invalid type: floating point `100.0`, expected usize" },
        { "moveLine null index", R"({"op": "moveLine", "lineId": "line-2", "index": null})", "invalid type: null, expected usize" },
        { "moveLine index sorts before lineId", R"({"op": "moveLine", "lineId": 5, "index": -1})", "invalid value: integer `-1`, expected usize" },
        { "moveLine bad value before missing", R"({"op": "moveLine", "lineId": 5})", "invalid type: integer `5`, expected a string" },
        { "moveLine missing index", R"({"op": "moveLine", "lineId": "l"})", "missing field `index`" },
        { "removeLine skips other variants' keys", R"({"op": "removeLine", "lineId": "line-1", "text": 5, "index": "x"})",
            "RemoveLine lineId=\"line-1\"" },
        { "keepTake reports takeId first", R"({"op": "keepTake"})", "missing field `takeId`" },
        { "keepTake missing kept", R"({"op": "keepTake", "takeId": "take-1"})", "missing field `kept`" },
        { "keepTake string kept", R"({"op": "keepTake", "takeId": "take-1", "kept": "true"})", "invalid type: string \"true\", expected a boolean" },
        { "keepTake null kept", R"({"op": "keepTake", "takeId": "take-1", "kept": null})", "invalid type: null, expected a boolean" },
        { "keepTake", R"({"op": "keepTake", "takeId": "take-1", "kept": false})", "KeepTake takeId=\"take-1\" kept=false" },
        { "repeated lineId: last counts", R"({"op": "removeLine", "lineId": "line-1", "lineId": "line-9"})", "RemoveLine lineId=\"line-9\"" },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows. The name
    // is needed because they share one source line.
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// A number in place of the name counts the operations from 0 in the order the unknown-variant
// message lists them, so 2 is moveLine and 4 is keepTake. Inserting an operation in the middle
// would shift the numbers after it.
TEST(RecordingOpDecode, OperationName)
{
    // Only a non-negative integer is treated as an index: 5 and 7 fail as invalid values against
    // the range 0 to 4, while -2 and 2.0 fail as invalid types. A value that is neither object nor
    // array is refused as a whole, so the bare text "addLine" does not count as a name.
    Case const cases[] = {
        { "no op", R"({"lineId": "line-1"})", "missing field `op`" },
        { "empty object", "{}", "missing field `op`" },
        { "capitalised Op", R"({"Op": "removeLine", "lineId": "line-1"})", "missing field `op`" },
        { "name with wrong case", R"({"op": "AddLine", "text": "x"})",
            "unknown variant `AddLine`, expected one of `addLine`, `updateLine`, `moveLine`, `removeLine`, `keepTake`" },
        { "number 2 is moveLine", R"({"op": 2, "lineId": "line-1", "index": 0})", "MoveLine lineId=\"line-1\" index=0" },
        { "number 4 is keepTake", R"({"op": 4, "takeId": "t", "kept": true})", "KeepTake takeId=\"t\" kept=true" },
        { "number out of range", R"({"op": 7})", "invalid value: integer `7`, expected variant index 0 <= i < 5" },
        { "number 5 out of range", R"({"op": 5})", "invalid value: integer `5`, expected variant index 0 <= i < 5" },
        { "boolean op", R"({"op": true})", "invalid type: boolean `true`, expected variant identifier" },
        { "negative op", R"({"op": -2})", "invalid type: integer `-2`, expected variant identifier" },
        { "fractional op", R"({"op": 2.0})", "invalid type: floating point `2.0`, expected variant identifier" },
        { "bare name", R"("addLine")", "invalid type: string \"addLine\", expected internally tagged enum RecordingOp" },
        { "null", "null", "invalid type: null, expected internally tagged enum RecordingOp" },
        { "boolean", "false", "invalid type: boolean `false`, expected internally tagged enum RecordingOp" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// A short array reports the place of the first required member it lacks,
// optional members before that place counting as left out.
TEST(RecordingOpDecode, ArrayForm)
{
    // Lengths leave out the name itself: `["removeLine", "line-2", "x"]` has length 2 where 1 is
    // expected. Too few elements name the struct variant in the message, too many say `in
    // sequence`. Null holds a place, so it can stand for addLine's index and title, but at the
    // text it is a type error. Elements are decoded before surplus ones are counted, so -1 is
    // reported ahead of the extra "x" in the moveLine row.
    Case const cases[] = {
        { "empty array", "[]", "missing field `op`" },
        { "removeLine", R"(["removeLine", "line-2"])", "RemoveLine lineId=\"line-2\"" },
        { "removeLine long", R"(["removeLine", "line-2", "x"])", "invalid length 2, expected 1 element in sequence" },
        { "removeLine short", R"(["removeLine"])", "invalid length 0, expected struct variant RecordingOp::RemoveLine with 1 element" },
        { "keepTake short", R"(["keepTake", "take-1"])", "invalid length 1, expected struct variant RecordingOp::KeepTake with 2 elements" },
        { "keepTake long", R"(["keepTake", "take-1", true, 1])", "invalid length 3, expected 2 elements in sequence" },
        { "addLine alone lacks text at place 2", R"(["addLine"])", "invalid length 2, expected struct variant RecordingOp::AddLine with 4 elements" },
        { "addLine index only", R"(["addLine", 1])", "invalid length 2, expected struct variant RecordingOp::AddLine with 4 elements" },
        { "addLine index and title", R"(["addLine", 1, "T"])", "invalid length 2, expected struct variant RecordingOp::AddLine with 4 elements" },
        { "addLine words after nulls", R"(["addLine", null, null, "Hello"])", "AddLine index=- title=- text=\"Hello\" direction=-" },
        { "addLine all four", R"(["addLine", 3, "T", "W", "D"])", "AddLine index=3 title=\"T\" text=\"W\" direction=\"D\"" },
        { "addLine null words", R"(["addLine", null, null, null])", "invalid type: null, expected a string" },
        { "addLine long", R"(["addLine", null, null, "W", null, 1])", "invalid length 5, expected 4 elements in sequence" },
        { "updateLine short", R"(["updateLine"])", "invalid length 0, expected struct variant RecordingOp::UpdateLine with 4 elements" },
        { "updateLine id only", R"(["updateLine", "l"])", "UpdateLine lineId=\"l\" title=- text=- direction=-" },
        { "moveLine short", R"(["moveLine", "l"])", "invalid length 1, expected struct variant RecordingOp::MoveLine with 2 elements" },
        { "moveLine by number", R"([2, "l", 0])", "MoveLine lineId=\"l\" index=0" },
        { "element error before length", R"(["moveLine", "l", -1, "x"])", "invalid value: integer `-1`, expected usize" },
        { "bad tag", R"([null])", "invalid type: null, expected variant identifier" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

}

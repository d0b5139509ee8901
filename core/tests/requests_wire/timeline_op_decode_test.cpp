/*
 * JSON texts are parsed, decoded into a timeline operation and turned into one line of text, which
 * must match the expected line exactly, whether it describes the operation or the error. Three
 * tables split the work: operations written as objects, the `op` tag by itself, and operations
 * written as arrays. Error rows also fix which fault is reported when a text holds more than one,
 * so reordering the decoder's checks can fail a row even though the input is still refused. A
 * change to the wording of a message or to the rendering of an operation has to be made in these
 * tables too.
 */
#include "timeline/timeline_op_decode.h"

#include "render.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
using test::Case;

// Success and failure come back as the same kind of string, so a row needs no flag saying which is
// expected. The text `{"op": "removeScene", "sceneId": "s"}` gives `RemoveScene sceneId="s"`, and
// the same text without `sceneId` gives "missing field `sceneId`". In the rendered form a dash
// stands for an optional field with no value.
std::string decoded(std::string_view text)
{
    return test::outcome(decode_timeline_op(test::parse_or_fail(text)));
}

// The names stand in the order of their numbers, counted from 0: `addScene` is 0, `removeScene` 3,
// `stepOption` 10 and `removeOption` 11. The tables below also use those numbers as tags, so a
// name put in the middle would shift the ones after it and change what numeric input means. The
// text starts with a comma because it is appended to the quoted name that was refused.
constexpr std::string_view UNKNOWN_TAIL = ", expected one of `addScene`, `updateScene`, `moveScene`, `removeScene`, "
                                          "`addPart`, `updatePart`, `movePart`, `removePart`, `addOption`, "
                                          "`selectOption`, `stepOption`, `removeOption`";

// Which fault wins when there are several: members are checked in sorted key order, not as
// written, so with a bad `title` and a bad `duration` the message is about `duration`. A member of
// the wrong type is reported before a missing one, as with a bad `option` and no `partId`. Of a
// repeated key the last value counts and the earlier one is not checked, so a `sceneId` of 1
// followed by "s2" decodes. Keys the operation does not have are skipped whatever they hold, even
// when another operation uses the name.
TEST(TimelineOpDecode, ObjectForm)
{
    // Null means absent just for optional fields, such as `title` or the `continues` of
    // `updatePart`. Fields that fall back to a default (`parts`, `select`, the `continues` of
    // `addPart`) may be left out but refuse null. An index is an unsigned 64-bit integer:
    // 18446744073709551615 passes, while one more arrives as a floating point number and fails by
    // type, as 2.0 does. A delta is a signed 32-bit integer, so 2147483648 fails by value and 1.0
    // by type. `trimStart` takes whole, fractional and negative numbers.
    Case const cases[] = {
        { "addScene alone", R"({"op": "addScene"})", "AddScene index=- title=- script=- notes=- duration=- parts=[]" },
        { "addScene full", R"({"op": "addScene", "index": 2, "title": "T", "script": "S", "notes": "N", "duration": 3, "parts": [{"name": "Visuals"}]})",
            "AddScene index=2 title=\"T\" script=\"S\" notes=\"N\" duration=3 parts=[(\"Visuals\" false)]" },
        { "addScene nulls are absent", R"({"op": "addScene", "index": null, "title": null, "duration": null})",
            "AddScene index=- title=- script=- notes=- duration=- parts=[]" },
        { "addScene null parts", R"({"op": "addScene", "parts": null})", "invalid type: null, expected a sequence" },
        { "addScene empty parts", R"({"op": "addScene", "parts": []})", "AddScene index=- title=- script=- notes=- duration=- parts=[]" },
        { "addScene part error passes through", R"({"op": "addScene", "parts": [{"continues": true}]})", "missing field `name`" },
        { "updateScene null title", R"({"op": "updateScene", "sceneId": "scene-1", "title": null})",
            "UpdateScene sceneId=\"scene-1\" title=- script=- notes=- duration=-" },
        { "updateScene bad keys sort first", R"({"op": "updateScene", "sceneId": "s", "title": 5, "duration": "x"})",
            "invalid type: string \"x\", expected f64" },
        { "moveScene first place", R"({"op": "moveScene", "sceneId": "s", "index": 0})", "MoveScene sceneId=\"s\" index=0" },
        { "moveScene far index", R"({"op": "moveScene", "sceneId": "s", "index": 1000000})", "MoveScene sceneId=\"s\" index=1000000" },
        { "moveScene largest index", R"({"op": "moveScene", "sceneId": "s", "index": 18446744073709551615})",
            "MoveScene sceneId=\"s\" index=18446744073709551615" },
        { "moveScene negative index", R"({"op": "moveScene", "sceneId": "s", "index": -1})", "invalid value: integer `-1`, expected usize" },
        { "moveScene fractional index", R"({"op": "moveScene", "sceneId": "s", "index": 1.5})", "invalid type: floating point `1.5`, expected usize" },
        { "moveScene whole float index", R"({"op": "moveScene", "sceneId": "s", "index": 2.0})", "invalid type: floating point `2.0`, expected usize" },
        { "moveScene index past 64 bits", R"({"op": "moveScene", "sceneId": "s", "index": 18446744073709551616})",
            "invalid type: floating point `1.8446744073709552e19`, expected usize" },
        { "moveScene null index", R"({"op": "moveScene", "sceneId": "s", "index": null})", "invalid type: null, expected usize" },
        { "moveScene nothing given", R"({"op": "moveScene"})", "missing field `sceneId`" },
        { "moveScene index only", R"({"op": "moveScene", "index": 1})", "missing field `sceneId`" },
        { "sceneId as number", R"({"op": "removeScene", "sceneId": 7})", "invalid type: integer `7`, expected a string" },
        { "key differing in case is skipped", R"({"op": "removeScene", "SceneId": "s"})", "missing field `sceneId`" },
        { "unknown key skipped unread", R"({"op": "removeScene", "sceneId": "s", "index": "x", "zzz": {}})", "RemoveScene sceneId=\"s\"" },
        { "repeated key: last counts", R"({"op": "removeScene", "sceneId": 1, "sceneId": "s2"})", "RemoveScene sceneId=\"s2\"" },
        { "repeated op: last counts", R"({"op": "nope", "sceneId": "s", "op": "removeScene"})", "RemoveScene sceneId=\"s\"" },
        { "addPart defaults", R"({"op": "addPart", "sceneId": "s", "name": "Music"})", "AddPart sceneId=\"s\" name=\"Music\" index=- continues=false" },
        { "addPart null continues", R"({"op": "addPart", "sceneId": "s", "name": "M", "continues": null})", "invalid type: null, expected a boolean" },
        { "addPart missing name", R"({"op": "addPart", "sceneId": "s"})", "missing field `name`" },
        { "updatePart null continues is absent", R"({"op": "updatePart", "partId": "p", "continues": null})",
            "UpdatePart partId=\"p\" name=- trimStart=- continues=-" },
        { "updatePart whole trimStart", R"({"op": "updatePart", "partId": "p", "trimStart": 4, "continues": false})",
            "UpdatePart partId=\"p\" name=- trimStart=4 continues=false" },
        { "updatePart negative trimStart", R"({"op": "updatePart", "partId": "p", "trimStart": -0.5})",
            "UpdatePart partId=\"p\" name=- trimStart=-0.5 continues=-" },
        { "movePart", R"({"op": "movePart", "partId": "p", "index": 3})", "MovePart partId=\"p\" index=3" },
        { "removePart", R"({"op": "removePart", "partId": "p"})", "RemovePart partId=\"p\"" },
        { "addOption", R"({"op": "addOption", "partId": "p", "option": {"path": "media/a.png"}})",
            "AddOption partId=\"p\" option=(path=\"media/a.png\" label=- prompt=- model=-) select=false" },
        { "addOption option as array", R"({"op": "addOption", "partId": "p", "option": ["a.png", null, "sky"], "select": true})",
            "AddOption partId=\"p\" option=(path=\"a.png\" label=- prompt=\"sky\" model=-) select=true" },
        { "addOption null option", R"({"op": "addOption", "partId": "p", "option": null})", "invalid type: null, expected struct NewOption" },
        { "addOption null select", R"({"op": "addOption", "partId": "p", "option": {"path": "a"}, "select": null})",
            "invalid type: null, expected a boolean" },
        { "addOption missing option", R"({"op": "addOption", "partId": "p"})", "missing field `option`" },
        { "addOption bad option before missing partId", R"({"op": "addOption", "option": {"path": 1}})", "invalid type: integer `1`, expected a string" },
        { "selectOption", R"({"op": "selectOption", "partId": "p", "optionId": "o"})", "SelectOption partId=\"p\" optionId=\"o\"" },
        { "stepOption negative delta", R"({"op": "stepOption", "partId": "p", "delta": -3})", "StepOption partId=\"p\" delta=-3" },
        { "stepOption smallest delta", R"({"op": "stepOption", "partId": "p", "delta": -2147483648})", "StepOption partId=\"p\" delta=-2147483648" },
        { "stepOption delta past i32", R"({"op": "stepOption", "partId": "p", "delta": 2147483648})", "invalid value: integer `2147483648`, expected i32" },
        { "stepOption delta below i32", R"({"op": "stepOption", "partId": "p", "delta": -2147483649})", "invalid value: integer `-2147483649`, expected i32" },
        { "stepOption fractional delta", R"({"op": "stepOption", "partId": "p", "delta": 1.0})", "invalid type: floating point `1.0`, expected i32" },
        { "removeOption", R"({"op": "removeOption", "partId": "p", "optionId": "o"})", "RemoveOption partId=\"p\" optionId=\"o\"" },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows, and the
    // row's name tells them apart.
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// The tag is settled before any other member is looked at. With no `op`, a numeric `sceneId` and a
// text `index` go unmentioned and the message is about the missing tag; with `op` set to true, the
// bad `duration` beside it is not reported either. Callers can therefore rely on a tag error
// meaning that nothing else has been judged yet.
TEST(TimelineOpDecode, OperationName)
{
    // Names are matched with their letter case, so this one fails though it differs from
    // `addScene` in a single letter. The message quotes it as it was received.
    std::string unknown_add_scene = "unknown variant `AddScene`" + std::string(UNKNOWN_TAIL);
    // An empty name is still a name: it is reported as unknown, with nothing between the
    // backticks, and not as a missing field.
    std::string unknown_empty = "unknown variant ``" + std::string(UNKNOWN_TAIL);
    // A tag may be a name or a number from 0 to 11. The number 12 is of the right type but out of
    // range, so it is an invalid value and the message gives the range; -1 and 1.0 are refused by
    // type, before any range is considered. The last three rows have a whole value that is neither
    // object nor array. They fail one step earlier, with a message naming the enum instead of the
    // tag, so a bare "addScene" is not a short way to write an operation without fields.
    Case const cases[] = {
        { "no op", R"({"sceneId": "s"})", "missing field `op`" },
        { "no op despite bad members", R"({"sceneId": 5, "index": "x"})", "missing field `op`" },
        { "empty object", "{}", "missing field `op`" },
        { "capitalised Op is no tag", R"({"Op": "removeScene", "sceneId": "s"})", "missing field `op`" },
        { "name with wrong case", R"({"op": "AddScene"})", unknown_add_scene },
        { "empty name", R"({"op": ""})", unknown_empty },
        { "bad op before bad members", R"({"op": true, "duration": "x"})", "invalid type: boolean `true`, expected variant identifier" },
        { "null op", R"({"op": null})", "invalid type: null, expected variant identifier" },
        { "number 3 is removeScene", R"({"op": 3, "sceneId": "s"})", "RemoveScene sceneId=\"s\"" },
        { "number 0 is addScene", R"({"op": 0})", "AddScene index=- title=- script=- notes=- duration=- parts=[]" },
        { "number 11 is removeOption", R"({"op": 11, "partId": "p", "optionId": "o"})", "RemoveOption partId=\"p\" optionId=\"o\"" },
        { "number 12 is out of range", R"({"op": 12})", "invalid value: integer `12`, expected variant index 0 <= i < 12" },
        { "negative number", R"({"op": -1})", "invalid type: integer `-1`, expected variant identifier" },
        { "fractional number", R"({"op": 1.0})", "invalid type: floating point `1.0`, expected variant identifier" },
        { "array as op", R"({"op": ["addScene"]})", "invalid type: sequence, expected variant identifier" },
        { "object as op", R"({"op": {}})", "invalid type: map, expected variant identifier" },
        { "bare name as whole value", R"("addScene")", "invalid type: string \"addScene\", expected internally tagged enum TimelineOp" },
        { "null as whole value", "null", "invalid type: null, expected internally tagged enum TimelineOp" },
        { "number as whole value", "4", "invalid type: integer `4`, expected internally tagged enum TimelineOp" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// In an array the first element is the tag and the rest are the fields by position. A skipped
// field in the middle needs a null to hold its place: in `[0, 1, null, "S", null, 2.5, ...]` the
// index is 1, the title and the notes are absent, the script is "S" and the duration 2.5. Moving a
// field in the decoder's order would give existing arrays another meaning, while the object form
// would not notice.
TEST(TimelineOpDecode, ArrayForm)
{
    // The list of known names ends this message just as it does in the object form.
    std::string unknown_add_scene = "unknown variant `AddScene`" + std::string(UNKNOWN_TAIL);
    // Lengths count the fields without the tag, so `["moveScene", "s"]` has length 1. Trailing
    // fields that are optional or have a default may be left off: `addPart` accepts two fields,
    // yet with one its message asks for the full 4. Too many elements give a differently worded
    // message, and a wrong element is reported before the length, as in `["removeScene", 5, "x"]`.
    // An empty array lacks its tag and is reported like an empty object. Null follows the object
    // form's rules: it fills an optional place but is refused for `parts`, `continues` or a
    // required index.
    Case const cases[] = {
        { "empty array", "[]", "missing field `op`" },
        { "addScene alone", R"(["addScene"])", "AddScene index=- title=- script=- notes=- duration=- parts=[]" },
        { "addScene by number with parts", R"([0, 1, null, "S", null, 2.5, [["Visuals", true]]])",
            "AddScene index=1 title=- script=\"S\" notes=- duration=2.5 parts=[(\"Visuals\" true)]" },
        { "addScene null parts element", R"(["addScene", null, null, null, null, null, null])", "invalid type: null, expected a sequence" },
        { "addScene too long", R"(["addScene", null, null, null, null, null, [], 1])", "invalid length 7, expected 6 elements in sequence" },
        { "moveScene", R"(["moveScene", "s", 2])", "MoveScene sceneId=\"s\" index=2" },
        { "moveScene short", R"(["moveScene", "s"])", "invalid length 1, expected struct variant TimelineOp::MoveScene with 2 elements" },
        { "moveScene no fields", R"(["moveScene"])", "invalid length 0, expected struct variant TimelineOp::MoveScene with 2 elements" },
        { "moveScene null index", R"(["moveScene", "s", null])", "invalid type: null, expected usize" },
        { "removeScene long", R"(["removeScene", "s", "x"])", "invalid length 2, expected 1 element in sequence" },
        { "removeScene short", R"(["removeScene"])", "invalid length 0, expected struct variant TimelineOp::RemoveScene with 1 element" },
        { "element error before length", R"(["removeScene", 5, "x"])", "invalid type: integer `5`, expected a string" },
        { "updateScene short", R"(["updateScene"])", "invalid length 0, expected struct variant TimelineOp::UpdateScene with 5 elements" },
        { "updateScene id only", R"(["updateScene", "s"])", "UpdateScene sceneId=\"s\" title=- script=- notes=- duration=-" },
        { "addPart short", R"(["addPart", "s"])", "invalid length 1, expected struct variant TimelineOp::AddPart with 4 elements" },
        { "addPart defaults left off", R"(["addPart", "s", "Music"])", "AddPart sceneId=\"s\" name=\"Music\" index=- continues=false" },
        { "addPart null continues", R"(["addPart", "s", "Music", null, null])", "invalid type: null, expected a boolean" },
        { "updatePart short", R"(["updatePart"])", "invalid length 0, expected struct variant TimelineOp::UpdatePart with 4 elements" },
        { "movePart short", R"(["movePart", "p"])", "invalid length 1, expected struct variant TimelineOp::MovePart with 2 elements" },
        { "removePart short", R"(["removePart"])", "invalid length 0, expected struct variant TimelineOp::RemovePart with 1 element" },
        { "addOption short", R"(["addOption", "p"])", "invalid length 1, expected struct variant TimelineOp::AddOption with 3 elements" },
        { "addOption", R"(["addOption", "p", ["a.png"], true])", "AddOption partId=\"p\" option=(path=\"a.png\" label=- prompt=- model=-) select=true" },
        { "addOption long", R"(["addOption", "p", ["a.png"], true, 1])", "invalid length 4, expected 3 elements in sequence" },
        { "selectOption short", R"(["selectOption", "p"])", "invalid length 1, expected struct variant TimelineOp::SelectOption with 2 elements" },
        { "stepOption short", R"(["stepOption", "p"])", "invalid length 1, expected struct variant TimelineOp::StepOption with 2 elements" },
        { "stepOption by number", R"([10, "p", -1])", "StepOption partId=\"p\" delta=-1" },
        { "removeOption short", R"(["removeOption"])", "invalid length 0, expected struct variant TimelineOp::RemoveOption with 2 elements" },
        { "bad name in array", R"(["AddScene"])", unknown_add_scene },
        { "number out of range in array", R"([12])", "invalid value: integer `12`, expected variant index 0 <= i < 12" },
    };
    // The comparison covers the whole message, so a wrong count or a singular "element" turned
    // plural fails the row.
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

}

/*
 * Fixes how a project request is read from JSON, down to the words of each error. A request comes
 * as an object with a "request" tag or as an array whose first element is the tag; the tag picks
 * the variant and the rest fills its fields. Results are rendered as one line of text, so a single
 * table can mix decoded requests and failures. The tables cover each tag once, then the rules of
 * the object form, the two-step reading of addTake, the array form, and last the entry point that
 * starts from raw text.
 */
#include "wire/project_request_decode.h"

#include "render.h"

#include <gtest/gtest.h>

namespace {

using namespace tarnwick;
using test::Case;

// Takes the text through the parser first and hands the decoder a JSON value, so the rows judge
// decoding alone. Raw text is covered by the last test.
std::string decoded(std::string_view text)
{
    return test::outcome(decode_project_request(test::parse_or_fail(text)));
}

// An unknown tag is answered with the complete list of known ones, in this order. A new request
// therefore has to be added here too, at the place where the decoder lists it, or the unknown-tag
// rows below fail. It follows the same order as the table of tags in the next test.
std::string const UNKNOWN_TAIL = ", expected one of `list`, `createFolder`, `rename`, `move`, `duplicate`, `archive`, "
                                 "`restore`, `deletePermanently`, `emptyArchive`, `count`, `readText`, `readReview`, "
                                 "`keepChanges`, `revertChanges`, `loadTimeline`, `editTimeline`, `undoTimeline`, "
                                 "`redoTimeline`, `timelineHistory`, `loadRecording`, `editRecording`, `addTake`, "
                                 "`pages`, `seePage`, `search`";

// One well-formed object for each tag named in the list above, so a tag that is listed but not
// decoded, or wired to the wrong variant, shows up here.
TEST(ProjectRequestDecode, EveryTagInObjectForm)
{
    // A dash in the rendered text marks an optional field that was not given, as in addLine, where
    // index, title and direction are absent and text is "Hello". The edit requests carry a nested
    // op with a tag of its own, shown in braces. An empty parent or path is accepted as it stands.
    // The audio of a take stays the text that was sent, and its peaks come out as numbers, with 0
    // and 255 as the ends of their range.
    Case const cases[] = {
        { "list", R"({"request": "list", "path": "notes"})", "List path=\"notes\"" },
        { "createFolder", R"({"request": "createFolder", "parent": "", "name": "New"})", "CreateFolder parent=\"\" name=\"New\"" },
        { "rename", R"({"request": "rename", "path": "a", "name": "b"})", "Rename path=\"a\" name=\"b\"" },
        { "move", R"({"request": "move", "path": "a", "folder": "f"})", "Move path=\"a\" folder=\"f\"" },
        { "duplicate", R"({"request": "duplicate", "path": "a"})", "Duplicate path=\"a\"" },
        { "archive", R"({"request": "archive", "path": "a"})", "Archive path=\"a\"" },
        { "restore", R"({"request": "restore", "path": ".archive/a"})", "Restore path=\".archive/a\"" },
        { "deletePermanently", R"({"request": "deletePermanently", "path": "a"})", "DeletePermanently path=\"a\"" },
        { "emptyArchive", R"({"request": "emptyArchive"})", "EmptyArchive" },
        { "count", R"({"request": "count", "path": ""})", "Count path=\"\"" },
        { "readText", R"({"request": "readText", "path": "a.md"})", "ReadText path=\"a.md\"" },
        { "readReview", R"({"request": "readReview", "path": "a.md"})", "ReadReview path=\"a.md\"" },
        { "keepChanges", R"({"request": "keepChanges", "path": "a.md"})", "KeepChanges path=\"a.md\"" },
        { "revertChanges", R"({"request": "revertChanges", "path": "a.md"})", "RevertChanges path=\"a.md\"" },
        { "loadTimeline", R"({"request": "loadTimeline", "path": "T"})", "LoadTimeline path=\"T\"" },
        { "editTimeline", R"({"request": "editTimeline", "path": "T", "op": {"op": "removeScene", "sceneId": "s"}})",
            "EditTimeline path=\"T\" op={RemoveScene sceneId=\"s\"}" },
        { "undoTimeline", R"({"request": "undoTimeline", "path": "T"})", "UndoTimeline path=\"T\"" },
        { "redoTimeline", R"({"request": "redoTimeline", "path": "T"})", "RedoTimeline path=\"T\"" },
        { "timelineHistory", R"({"request": "timelineHistory", "path": "T"})", "TimelineHistory path=\"T\"" },
        { "loadRecording", R"({"request": "loadRecording", "path": "R"})", "LoadRecording path=\"R\"" },
        { "editRecording", R"({"request": "editRecording", "path": "Script", "op": {"op": "addLine", "text": "Hello"}})",
            "EditRecording path=\"Script\" op={AddLine index=- title=- text=\"Hello\" direction=-}" },
        { "addTake", R"({"request": "addTake", "path": "R", "lineId": "line-1", "audio": "UklG", "duration": 1.5, "recordedAt": "2026-01-01T00:00:00Z", "text": "Hi", "peaks": [0, 100, 255]})",
            "AddTake path=\"R\" lineId=\"line-1\" audio=\"UklG\" duration=1.5 recordedAt=\"2026-01-01T00:00:00Z\" text=\"Hi\" peaks=[0,100,255]" },
        { "pages", R"({"request": "pages"})", "Pages" },
        { "seePage", R"({"request": "seePage", "path": "tarnwick/a.md"})", "SeePage path=\"tarnwick/a.md\"" },
        { "search", R"({"request": "search", "query": "shot", "includeHidden": true, "includeArchive": false})",
            "Search query=\"shot\" includeHidden=true includeArchive=false" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// Several rows hold two mistakes at once. They fix which one is reported, so the order of the
// decoder's checks is part of what callers see.
TEST(ProjectRequestDecode, ObjectFormRules)
{
    std::string unknown_list = "unknown variant `List`" + UNKNOWN_TAIL;
    // The padded name keeps its leading space inside the backquotes, which shows that the tag is
    // compared untrimmed.
    std::string unknown_padded = "unknown variant ` list`" + UNKNOWN_TAIL;
    // Checks run in steps: the kind of the whole value, the tag, the given members in byte order
    // of their keys, then missing fields in declared order. So rename with path 1 and name 2
    // reports 2, and createFolder with parent 1 reports the 1 before the missing name. A repeated
    // key counts with its last value, and members the variant does not know are skipped. For
    // addLine as a bare array the length reported is 2: index and title may be left off, and text,
    // the first required one, sits at position 2.
    Case const cases[] = {
        { "pages ignores any member", R"({"request": "pages", "path": 5, "op": null})", "Pages" },
        { "emptyArchive ignores any member", R"({"request": "emptyArchive", "zzz": [1, {}]})", "EmptyArchive" },
        { "no tag", R"({"path": "a"})", "missing field `request`" },
        { "no tag despite bad members", R"({"path": 5, "name": null})", "missing field `request`" },
        { "empty object", "{}", "missing field `request`" },
        { "capitalised Request is no tag", R"({"Request": "list", "path": "a"})", "missing field `request`" },
        { "tag with wrong case", R"({"request": "List", "path": "a"})", unknown_list },
        { "tag not trimmed", R"({"request": " list", "path": "a"})", unknown_padded },
        { "tag as number", R"({"request": 0})", "invalid type: integer `0`, expected variant identifier" },
        { "tag as null", R"({"request": null})", "invalid type: null, expected variant identifier" },
        { "tag judged before fields", R"({"path": 5, "request": false})", "invalid type: boolean `false`, expected variant identifier" },
        { "whole value a string", R"("list")", "invalid type: string \"list\", expected internally tagged enum ProjectRequest" },
        { "whole value null", "null", "invalid type: null, expected internally tagged enum ProjectRequest" },
        { "whole value a float", "1.5", "invalid type: floating point `1.5`, expected internally tagged enum ProjectRequest" },
        { "search defaults", R"({"request": "search", "query": "x"})", "Search query=\"x\" includeHidden=false includeArchive=false" },
        { "search null flag", R"({"request": "search", "query": "x", "includeHidden": null})", "invalid type: null, expected a boolean" },
        { "search missing query", R"({"request": "search", "includeHidden": true})", "missing field `query`" },
        { "bad value before missing field", R"({"request": "createFolder", "parent": 1})", "invalid type: integer `1`, expected a string" },
        { "missing fields in declared order", R"({"request": "createFolder"})", "missing field `parent`" },
        { "missing second field", R"({"request": "createFolder", "parent": "p"})", "missing field `name`" },
        { "first key in byte order reported", R"({"request": "rename", "path": 1, "name": 2})", "invalid type: integer `2`, expected a string" },
        { "null path", R"({"request": "list", "path": null})", "invalid type: null, expected a string" },
        { "repeated key: last counts", R"({"request": "list", "path": "a", "path": "b"})", "List path=\"b\"" },
        { "repeated bad key: last counts", R"({"request": "list", "path": 1, "path": "b"})", "List path=\"b\"" },
        { "other variant's key ignored", R"({"request": "list", "path": "a", "query": 5})", "List path=\"a\"" },
        { "editTimeline without op", R"({"request": "editTimeline", "path": "T"})", "missing field `op`" },
        { "editTimeline null op", R"({"request": "editTimeline", "path": "T", "op": null})",
            "invalid type: null, expected internally tagged enum TimelineOp" },
        { "editTimeline op failure passes through", R"({"request": "editTimeline", "path": "T", "op": {"op": "moveScene", "sceneId": "s"}})",
            "missing field `index`" },
        { "editTimeline op before missing path", R"({"request": "editTimeline", "op": {"op": 12}})",
            "invalid value: integer `12`, expected variant index 0 <= i < 12" },
        { "editTimeline op in array form", R"({"request": "editTimeline", "path": "T", "op": ["moveScene", "s", 2]})",
            "EditTimeline path=\"T\" op={MoveScene sceneId=\"s\" index=2}" },
        { "editRecording op failure passes through", R"({"request": "editRecording", "path": "R", "op": ["addLine"]})",
            "invalid length 2, expected struct variant RecordingOp::AddLine with 4 elements" },
        { "editRecording op as string", R"({"request": "editRecording", "path": "R", "op": "addLine"})",
            "invalid type: string \"addLine\", expected internally tagged enum RecordingOp" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// addTake is read in two steps, and the rows with two mistakes show the seam: path, lineId and
// audio are settled first, missing ones included, and the take's other fields after them.
TEST(ProjectRequestDecode, AddTake)
{
    // Without a path the bad duration "3" goes unreported, and a bad path wins although "duration"
    // sorts before it. Within the second step the usual order returns: peaks 1 is reported before
    // recordedAt 2, and text 5 before the missing duration. A peak must be a whole number from 0
    // to 255; 300 and -1 fail on their value, 1.5 and even 2.0 on their type. Duration takes any
    // JSON number here, so -1e3 decodes to -1000. The fields with defaults may be missing but not
    // null.
    Case const cases[] = {
        { "defaults", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 3})",
            "AddTake path=\"R\" lineId=\"l\" audio=\"\" duration=3 recordedAt=\"\" text=\"\" peaks=[]" },
        { "missing path before bad take field", R"({"request": "addTake", "lineId": "l", "audio": "", "duration": "3"})", "missing field `path`" },
        { "missing lineId", R"({"request": "addTake", "path": "R", "audio": ""})", "missing field `lineId`" },
        { "missing audio", R"({"request": "addTake", "path": "R", "lineId": "l"})", "missing field `audio`" },
        { "bad path before bad duration", R"({"request": "addTake", "path": 1, "lineId": "l", "audio": "", "duration": "3"})",
            "invalid type: integer `1`, expected a string" },
        { "missing duration", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": ""})", "missing field `duration`" },
        { "string duration", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": "3"})",
            "invalid type: string \"3\", expected f64" },
        { "null duration", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": null})",
            "invalid type: null, expected f64" },
        { "negative duration decodes", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": -1e3})",
            "AddTake path=\"R\" lineId=\"l\" audio=\"\" duration=-1000 recordedAt=\"\" text=\"\" peaks=[]" },
        { "bad take field before missing duration", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "text": 5})",
            "invalid type: integer `5`, expected a string" },
        { "take fields in key order", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": 1, "recordedAt": 2})",
            "invalid type: integer `1`, expected a sequence" },
        { "peaks 300", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": [1, 300]})",
            "invalid value: integer `300`, expected u8" },
        { "peaks negative", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": [-1]})",
            "invalid value: integer `-1`, expected u8" },
        { "peaks fractional", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": [1.5]})",
            "invalid type: floating point `1.5`, expected u8" },
        { "peaks whole float", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": [2.0]})",
            "invalid type: floating point `2.0`, expected u8" },
        { "peaks string element", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": ["1"]})",
            "invalid type: string \"1\", expected u8" },
        { "peaks null", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "peaks": null})",
            "invalid type: null, expected a sequence" },
        { "recordedAt null", R"({"request": "addTake", "path": "R", "lineId": "l", "audio": "", "duration": 1, "recordedAt": null})",
            "invalid type: null, expected a string" },
        { "array form refused", R"(["addTake", "R", "l", "", 1])", "invalid type: sequence, expected struct variant ProjectRequest::AddTake" },
        { "array form with tag only", R"(["addTake"])", "invalid type: sequence, expected struct variant ProjectRequest::AddTake" },
    };
    // The last two rows give an array, which addTake refuses as a whole, before looking at how
    // many elements follow the tag.
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// In array form the fields follow the tag in declared order, without names. Swapping two text
// fields of a variant would not be noticed by the decoder, so the order is part of the format.
TEST(ProjectRequestDecode, ArrayForm)
{
    std::string unknown_list = "unknown variant `List`" + UNKNOWN_TAIL;
    // Lengths leave out the tag: ["rename", "a"] is reported as length 1. Too few elements names
    // the variant and what it needs, too many gives just the expected count. Elements are judged
    // first, so ["list", 5, "b"] fails on the 5 and not on the surplus "b". The two flags of
    // search may be left off the end and are then false, but null is refused. Unlike in object
    // form, pages and emptyArchive do not overlook extra values. A nested op may be an object or
    // an array, whichever form the request around it has.
    Case const cases[] = {
        { "empty array", "[]", "missing field `request`" },
        { "list", R"(["list", "notes"])", "List path=\"notes\"" },
        { "list without path", R"(["list"])", "invalid length 0, expected struct variant ProjectRequest::List with 1 element" },
        { "list with two texts", R"(["list", "a", "b"])", "invalid length 2, expected 1 element in sequence" },
        { "rename with three texts", R"(["rename", "a", "b", "c"])", "invalid length 3, expected 2 elements in sequence" },
        { "rename short", R"(["rename", "a"])", "invalid length 1, expected struct variant ProjectRequest::Rename with 2 elements" },
        { "createFolder short", R"(["createFolder"])", "invalid length 0, expected struct variant ProjectRequest::CreateFolder with 2 elements" },
        { "deletePermanently short", R"(["deletePermanently"])",
            "invalid length 0, expected struct variant ProjectRequest::DeletePermanently with 1 element" },
        { "pages", R"(["pages"])", "Pages" },
        { "pages with one more", R"(["pages", "x"])", "invalid length 1, expected 0 elements in sequence" },
        { "emptyArchive with two more", R"(["emptyArchive", null, 1])", "invalid length 2, expected 0 elements in sequence" },
        { "search query only", R"(["search", "q"])", "Search query=\"q\" includeHidden=false includeArchive=false" },
        { "search all", R"(["search", "q", false, true])", "Search query=\"q\" includeHidden=false includeArchive=true" },
        { "search null flag", R"(["search", "q", null])", "invalid type: null, expected a boolean" },
        { "search short", R"(["search"])", "invalid length 0, expected struct variant ProjectRequest::Search with 3 elements" },
        { "search long", R"(["search", "q", true, true, true])", "invalid length 4, expected 3 elements in sequence" },
        { "element error before length", R"(["list", 5, "b"])", "invalid type: integer `5`, expected a string" },
        { "editTimeline", R"(["editTimeline", "T", {"op": "addScene"}])",
            "EditTimeline path=\"T\" op={AddScene index=- title=- script=- notes=- duration=- parts=[]}" },
        { "editTimeline short", R"(["editTimeline", "T"])",
            "invalid length 1, expected struct variant ProjectRequest::EditTimeline with 2 elements" },
        { "editRecording", R"(["editRecording", "R", ["removeLine", "line-2"]])", "EditRecording path=\"R\" op={RemoveLine lineId=\"line-2\"}" },
        { "editRecording short", R"(["editRecording"])",
            "invalid length 0, expected struct variant ProjectRequest::EditRecording with 2 elements" },
        { "tag as number", "[0]", "invalid type: integer `0`, expected variant identifier" },
        { "tag with wrong case", R"(["List", "a"])", unknown_list },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// Parsing and decoding are joined in one call here, as a caller with raw text uses them, so either
// step can be the one that fails.
TEST(ProjectRequestDecode, FromText)
{
    auto request = parse_project_request(R"({"request": "list", "path": "a"})");
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(test::render(request.value()), "List path=\"a\"");

    // The text stops right after the space, where a value should begin. It is 12 characters long,
    // which is the column in the message; a failure of the parser has a position, so the error's
    // full text is compared.
    auto broken = parse_project_request(R"({"request": )");
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().text(), "EOF while parsing a value at line 1 column 12");
}

}

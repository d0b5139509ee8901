/*
 * Checks how timelines turn into JSON and back, and which documents are refused. parse_timeline
 * reads text, while two functions produce output: write_timeline_json gives the saved text in a
 * fixed key order, and timeline_to_json gives a value with keys in byte order. The two also differ
 * when the unknown keys kept in "extra" clash with a type's own keys: the saved text keeps the own
 * value, the value form takes the one from "extra". load() and load_error() wrap the parser for
 * documents expected to succeed or to fail.
 */
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include "support.h"

#include <cmath>
#include <limits>

namespace tarnwick {
namespace {

Timeline load(std::string const& text)
{
    auto loaded = parse_timeline(text);
    // The message is fetched only on failure, since a loaded result has no error to ask. A failure
    // is recorded but the test runs on with an empty timeline, so tests that index into scenes
    // should check the size first.
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message());
    return loaded.ok() ? loaded.value() : Timeline {};
}

std::string load_error(std::string const& text)
{
    auto loaded = parse_timeline(text);
    // The marker makes a document that was wrongly accepted show up as a text mismatch in the case
    // table.
    if (loaded.ok())
        return "(loaded)";
    return loaded.error().message();
}

TEST(TimelineDocument, NewTimelineIsSixLines)
{
    // Only the id is set here, so the type and version in the output do not depend on the caller
    // filling them in.
    Timeline timeline;
    timeline.id = "timeline-0000abcd";
    EXPECT_EQ(write_timeline_json(timeline),
        "{\n"
        "  \"type\": \"timeline\",\n"
        "  \"version\": 4,\n"
        "  \"id\": \"timeline-0000abcd\",\n"
        "  \"scenes\": []\n"
        "}\n");
}

// A hand-written document with unknown keys at every level, nulls, integer
// numbers, escapes and a repeated key: the saved text keeps every value and
// only changes the layout.
TEST(TimelineDocument, HandWrittenDocumentSavesToGolden)
{
    auto timeline = load(test::read_data("v4_document.json"));
    // The text is kept in a variable because it serves twice: against the golden file, and as
    // input for the second save.
    auto text = write_timeline_json(timeline);
    test::expect_golden("v4_document.golden.json", text);
    EXPECT_TRUE(test::python_round_trips("v4_document.golden.json"));
    // Saving what was saved changes nothing.
    EXPECT_EQ(write_timeline_json(load(text)), text);
}

TEST(TimelineDocument, ReadsValuesAsTheDocumentHoldsThem)
{
    auto timeline = load(test::read_data("v4_document.json"));
    // This must stop the test on failure, as the lines below index up to the third scene.
    ASSERT_EQ(timeline.scenes.size(), 3u);
    EXPECT_EQ(timeline.extra.at("alpha"), json::Value("second")) << "the last of a repeated key counts";
    auto const& first = timeline.scenes[0];
    EXPECT_FALSE(first.title) << "null reads as no title";
    EXPECT_EQ(first.notes, std::optional<std::string>("")) << "an empty text stays a text";
    EXPECT_EQ(first.duration, 3.0);
    // The first two parts cover both states of a trim, present and absent.
    EXPECT_EQ(first.parts[0].trim_start, std::optional<double>(2.0));
    EXPECT_FALSE(first.parts[1].trim_start);
    EXPECT_TRUE(first.parts[1].continues);
    // Keys the option type does not know land in its own "extra" and are not lost or moved up to
    // the part.
    EXPECT_EQ(first.parts[0].options[0].extra.size(), 2u);
    EXPECT_EQ(timeline.scenes[1].id, timeline.scenes[0].id) << "repeated ids both load";

    auto const& stale = timeline.scenes[2].parts;
    EXPECT_EQ(stale[0].selected_option_id, std::optional<std::string>("o1")) << "a stale selection moves to the first option";
    EXPECT_EQ(stale[1].selected_option_id, std::optional<std::string>("o6")) << "a valid selection stays";
    EXPECT_FALSE(stale[2].selected_option_id) << "a part without options has no selection";
}

TEST(TimelineDocument, WritesNumbersAndFlagsAsTheFormatSays)
{
    Timeline timeline;
    timeline.id = "t";
    Scene scene;
    scene.id = "s";
    // A whole number must still be written with a fraction, as "4.0", which the text search below
    // looks for.
    scene.duration = 4;
    Part plain;
    plain.id = "p";
    plain.name = "Plain";
    // The second part starts as a copy, so the two differ only in the fields set next.
    Part trimmed = plain;
    trimmed.id = "q";
    // JSON has no infinity, so the writer puts null here, and a null trim reads back as no trim.
    trimmed.trim_start = std::numeric_limits<double>::infinity();
    trimmed.continues = true;
    trimmed.extra["after"] = json::Value(1);
    scene.parts = { plain, trimmed };
    timeline.scenes = { scene };
    timeline.scenes.push_back(scene);
    timeline.scenes[1].duration = 2.5;

    auto text = write_timeline_json(timeline);
    EXPECT_NE(text.find("\"duration\": 4.0,"), std::string::npos);
    EXPECT_NE(text.find("\"duration\": 2.5,"), std::string::npos);
    // The match includes line breaks and indentation, so it also fixes the order: the part's own
    // keys first, then the unknown "after".
    EXPECT_NE(text.find("\"options\": [],\n          \"trimStart\": null,\n          \"continues\": true,\n          \"after\": 1\n"), std::string::npos) << text;
    // A false flag is left out altogether; the first part has one, so the key would appear if it
    // were written.
    EXPECT_EQ(text.find("\"continues\": false"), std::string::npos);
    auto again = load(text);
    EXPECT_FALSE(again.scenes[0].parts[1].trim_start) << "a non-finite trim reads back as none";
}

// A duration that no edit stores but that code building a timeline can
// produce: written as null, the next load would refuse the whole file.
TEST(TimelineDocument, NonFiniteDurationStillSavesAsLoadableDocument)
{
    for (double duration : { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("") }) {
        Timeline timeline;
        timeline.id = "t";
        Scene scene;
        scene.id = "s";
        scene.duration = duration;
        timeline.scenes.push_back(scene);
        auto text = write_timeline_json(timeline);
        auto again = parse_timeline(text);
        ASSERT_TRUE(again.ok()) << text;
        // All three values, negative infinity and NaN included, come back as 0. Zero is below what
        // an edit accepts as a duration, but the parser takes it.
        EXPECT_EQ(again.value().scenes[0].duration, 0.0);
    }
}

TEST(TimelineDocument, SavedTextIsAlwaysCurrentVersion)
{
    Timeline timeline;
    // This type and version are not what the writer puts out: it ignores both fields and writes
    // its own, and the parser then accepts the result.
    timeline.type = "Timeline";
    timeline.version = 5;
    timeline.id = "t";
    auto again = parse_timeline(write_timeline_json(timeline));
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(again.value().version, 4u);
}

TEST(TimelineDocument, OwnKeyInExtraIsNotWrittenTwice)
{
    Timeline timeline;
    timeline.id = "t";
    // These three clash with the timeline's own keys and must lose to them, so version stays 4
    // rather than 2. Only "kept" survives, placed after the own keys.
    timeline.extra["version"] = json::Value(2);
    timeline.extra["type"] = json::Value("other");
    timeline.extra["scenes"] = json::Value::array();
    timeline.extra["kept"] = json::Value(true);
    auto text = write_timeline_json(timeline);
    EXPECT_EQ(text, "{\n  \"type\": \"timeline\",\n  \"version\": 4,\n  \"id\": \"t\",\n  \"scenes\": [],\n  \"kept\": true\n}\n");
}

TEST(TimelineDocument, ValueFormListsKeysInByteOrder)
{
    Timeline timeline;
    timeline.id = "t";
    Scene scene;
    scene.id = "s";
    scene.title = "T";
    scene.script = "S";
    scene.notes = "N";
    // The value form keeps a non-finite duration as null, unlike the saved text, which has to load
    // again.
    scene.duration = std::nan("");
    timeline.scenes.push_back(scene);
    // Here the unknown key wins over the field: the result holds "from extra" and not "t".
    timeline.extra["id"] = json::Value("from extra");
    EXPECT_EQ(json::write(timeline_to_json(timeline)),
        "{\"id\":\"from extra\",\"scenes\":[{\"duration\":null,\"id\":\"s\",\"notes\":\"N\",\"parts\":[],\"script\":\"S\",\"title\":\"T\"}],"
        "\"type\":\"timeline\",\"version\":4}");

    // Unknown keys fall in among the own ones, in the generic form.
    Part part;
    part.id = "p";
    part.name = "n";
    part.continues = true;
    part.trim_start = 1.5;
    part.extra["aaa"] = json::Value(1);
    // Sorting reaches into nested values: "b" before "a" comes out as "a" before "b", also inside
    // the array. The key "o" itself lands before "options", because a shorter key sorts ahead of a
    // longer one that begins with it.
    part.extra["o"] = json::parse(R"({"b": 1, "a": [{"d": 2, "c": 3}]})").value();
    part.extra["zzz"] = json::Value();
    MediaOption option;
    option.id = "o";
    option.path = "x.png";
    option.prompt = "p";
    option.extra["model"] = json::Value("from extra");
    option.extra["pa"] = json::Value(false);
    part.options.push_back(option);
    part.selected_option_id = "o";
    timeline.scenes.front().parts.push_back(part);
    timeline.scenes.front().extra["e"] = json::Value(0);
    // Index 1 is the "scenes" member, since byte order puts "id" first and "scenes" second. In the
    // scene, the unknown "e" falls between "duration" and "id".
    EXPECT_EQ(json::write(timeline_to_json(timeline).as_object()[1].value),
        "[{\"duration\":null,\"e\":0,\"id\":\"s\",\"notes\":\"N\",\"parts\":[{\"aaa\":1,\"continues\":true,\"id\":\"p\","
        "\"name\":\"n\",\"o\":{\"a\":[{\"c\":3,\"d\":2}],\"b\":1},\"options\":[{\"id\":\"o\",\"model\":\"from extra\","
        "\"pa\":false,\"path\":\"x.png\",\"prompt\":\"p\"}],\"selectedOptionId\":\"o\",\"trimStart\":1.5,\"zzz\":null}],"
        "\"script\":\"S\",\"title\":\"T\"}]");
}

TEST(TimelineDocument, RefusesContentThatDoesNotFit)
{
    // Both helpers build a document that is valid around the piece under test, so the reported
    // error can only come from that piece.
    auto document = [](std::string const& scenes) {
        return "{\"type\": \"timeline\", \"version\": 4, \"id\": \"t\", \"scenes\": " + scenes + "}";
    };
    auto with_part = [&](std::string const& part) {
        return document("[{\"id\": \"s\", \"duration\": 1, \"parts\": [" + part + "]}]");
    };
    struct Case {
        char const* name;
        std::string text;
        std::string expected;
    };
    std::string const prefix = "the timeline file cannot be read: ";
    // Two orders are fixed here. Missing fields are reported as declared, so a scene lacking both
    // id and duration names id. Wrong types are found in byte order of the keys, so with id 5 and
    // duration null the complaint is about duration, although id is written first. Where a list
    // may be absent, an explicit null is still refused.
    Case const cases[] = {
        { "option without id", with_part(R"({"id": "p", "name": "n", "options": [{"path": "a"}]})"), prefix + "missing field `id`" },
        { "part without name", with_part(R"({"id": "p", "options": []})"), prefix + "missing field `name`" },
        { "scene without duration", document(R"([{"id": "s"}])"), prefix + "missing field `duration`" },
        { "first missing in declared order", document(R"([{"parts": []}])"), prefix + "missing field `id`" },
        { "timeline without id", R"({"type": "timeline", "version": 4})", prefix + "missing field `id`" },
        { "options null", with_part(R"({"id": "p", "name": "n", "options": null})"), prefix + "invalid type: null, expected a sequence" },
        { "continues null", with_part(R"({"id": "p", "name": "n", "continues": null})"), prefix + "invalid type: null, expected a boolean" },
        { "duration null", document(R"([{"id": "s", "duration": null}])"), prefix + "invalid type: null, expected f64" },
        { "scene as array", document(R"([["s", 1]])"), prefix + "invalid type: sequence, expected struct Scene" },
        { "option as text", with_part(R"({"id": "p", "name": "n", "options": ["a.png"]})"), prefix + "invalid type: string \"a.png\", expected struct MediaOption" },
        { "id as number", document(R"([{"id": 5, "duration": 1}])"), prefix + "invalid type: integer `5`, expected a string" },
        { "keys checked in byte order", document(R"([{"id": 5, "duration": null}])"), prefix + "invalid type: null, expected f64" },
        { "scenes null", document("null"), prefix + "invalid type: null, expected a sequence" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(load_error(c.text), c.expected) << c.name;
}

TEST(TimelineDocument, MissingListsReadAsEmpty)
{
    // A missing list is accepted at each level: scenes here, then the options of a part below.
    auto timeline = load(R"({"type": "timeline", "version": 4, "id": "t"})");
    EXPECT_TRUE(timeline.scenes.empty());
    timeline = load(R"({"type": "timeline", "version": 4, "id": "t", "scenes": [{"id": "s", "duration": 1, "parts": [{"id": "p", "name": "n"}]}]})");
    EXPECT_TRUE(timeline.scenes[0].parts[0].options.empty());
}

}
}

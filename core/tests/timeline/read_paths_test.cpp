// A timeline is read three ways: straight from its text, by taking apart
// the parsed value, and through the generic form. The first two must give
// exactly what the generic reading gives, timelines and messages alike, and
// must step aside for it whenever order or repeats could change the answer.

#include "json/json.h"
#include "store/memory_store.h"
#include "history/timeline_file.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include "support.h"

#include <string>

namespace tarnwick {
namespace {

std::string answer(Expected<Timeline, TimelineLoadError> const& loaded)
{
    if (!loaded.ok())
        return "error: " + loaded.error().message();
    return write_timeline_json(loaded.value());
}

std::string document(std::string const& scenes, std::string const& more = {})
{
    return R"({"type": "timeline", "version": 4, "id": "t", "scenes": )" + scenes + more + "}";
}

std::string scene(std::string const& fields)
{
    return R"([{"id": "s1", "duration": 2.5)" + fields + "}]";
}

std::string option_scene(std::string const& option_fields)
{
    return scene(R"(, "parts": [{"id": "p1", "name": "Visual", "options": [{"id": "o1", "path": "a.png")" + option_fields
        + "}]}]");
}

TEST(TimelineReadPaths, AgreeWithTheGenericReading)
{
    struct Case {
        char const* name;
        std::string text;
        bool direct; // read straight from the text
    };
    Case const cases[] = {
        { "as this program writes it", test::read_data("v4_document.golden.json"), true },
        { "no scenes key", R"({"type":"timeline","version":4,"id":"t"})", true },
        { "keys in another order", R"({"scenes":[],"id":"t","version":4,"type":"timeline"})", true },
        { "white space around", " \r\n\t" + document("[]") + " \n", true },
        { "unknown keys at every level",
            document(R"([{"x": [1, {"b": 1, "a": 2}], "id": "s", "duration": 1, "parts": [{"id": "p", "name": "n",
              "y": null, "options": [{"id": "o", "path": "p", "z": {"k": true}}]}]}])",
                R"(, "w": "top")"),
            true },
        { "repeats inside an unknown value", document("[]", R"(, "w": {"b": 1, "a": 2, "b": 3})"), true },
        { "whole-number and signed durations", document(R"([{"id": "a", "duration": 4}, {"id": "b", "duration": -0},
              {"id": "c", "duration": 1e2}, {"id": "d", "duration": 18446744073709551616}])"),
            true },
        { "escaped and non-ASCII text", document(scene(R"(, "title": "\u00e9\n\ud83d\ude00 \"q\" é")")), true },
        { "nulls for optional fields",
            document(scene(R"(, "title": null, "notes": null, "parts": [{"id": "p", "name": "n", "trimStart": null,
              "selectedOptionId": null, "options": []}])")),
            true },
        { "option fields", document(option_scene(R"(, "label": "L", "prompt": null, "model": "m")")), true },
        { "selection that names nothing", document(scene(R"(, "parts": [{"id": "p", "name": "n", "selectedOptionId": "gone",
              "options": [{"id": "o", "path": "a"}]}])")),
            true },

        { "fixture with a repeated unknown key", test::read_data("v4_document.json"), false },
        { "repeated top-level key", R"({"type":"timeline","version":4,"id":"a","id":"b"})", false },
        { "repeated type", R"({"type":"timeline","version":4,"id":"a","type":"timeline"})", false },
        { "repeated version", R"({"type":"timeline","version":5,"id":"a","version":4})", false },
        { "repeated scene key", document(R"([{"id": "a", "duration": 1, "duration": 2}])"), false },
        { "repeated unknown scene key", document(R"([{"id": "a", "duration": 1, "u": 1, "u": 2}])"), false },
        { "repeated option key", document(option_scene(R"(, "path": "b.png")")), false },
        { "two faults: the first in key order counts", document(R"([{"id": 5, "duration": "x"}])"), false },
        { "missing required fields", document(R"([{"title": "no id"}])"), false },
        { "scene that is not an object", document("[1]"), false },
        { "scenes that are null", document("null"), false },
        { "flag of the wrong type", document(scene(R"(, "parts": [{"id": "p", "name": "n", "continues": "yes"}])")),
            false },
        { "version written as a float", R"({"type":"timeline","version":4.0,"id":"t"})", false },
        { "version written as text", R"({"type":"timeline","version":"4","id":"t"})", false },
        { "newer version", R"({"type":"timeline","version":5,"id":"t"})", false },
        { "older version three", test::read_data("v3_document.json"), false },
        { "older version two", test::read_data("v2_document.json"), false },
        { "another type", R"({"type":"Timeline","version":4,"id":"t"})", false },
        { "not an object", "[]", false },
        { "number out of range", document(R"([{"id": "a", "duration": 1e400}])"), false },
        { "trailing characters", document("[]") + " x", false },
        { "form feed before the document", "\f" + document("[]"), false },
        { "cut short", document("[]").substr(0, 40), false },
        { "invalid UTF-8 in a text", document(scene(", \"title\": \"\xC3\"")), false },
        { "nesting past the limit", document("[]", ", \"deep\": " + std::string(130, '[') + std::string(130, ']')), false },
    };
    for (auto const& c : cases) {
        auto generic = answer(parse_timeline_generic(c.text));
        EXPECT_EQ(answer(parse_timeline(c.text)), generic) << c.name;
        auto direct = read_current_timeline(c.text);
        EXPECT_EQ(direct.has_value(), c.direct) << c.name;
        if (direct) {
            EXPECT_EQ(write_timeline_json(*direct), generic) << c.name;
        }
        // Taking apart a value the caller parsed gives the same too.
        if (auto parsed = json::parse(c.text); parsed.ok()) {
            EXPECT_EQ(answer(parse_timeline(c.text, std::move(parsed.value()))), generic) << c.name;
        }
    }
}

// Loading from a project file checks the type on the same read; a form
// feed before the object passes the type check but not the loader.
TEST(TimelineReadPaths, ProjectFileLoadsLikeTheText)
{
    MemoryStore store;
    std::string const texts[] = {
        test::read_data("v4_document.json"),
        test::read_data("v3_document.json"),
        "\f" + document("[]"),
        document(R"([{"id": "a", "duration": 1, "duration": 2}])"),
    };
    for (auto const& text : texts) {
        ASSERT_TRUE(store.write("Video/metadata.json", text).ok());
        auto loaded = load_timeline(store, "Video");
        auto expected = parse_timeline_generic(text);
        if (expected.ok()) {
            ASSERT_TRUE(loaded.ok()) << loaded.error().message();
            EXPECT_EQ(write_timeline_json(loaded.value()), write_timeline_json(expected.value()));
        } else {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error().message(), CoreError::timeline_load_failed(expected.error()).message());
        }
    }
}

}
}

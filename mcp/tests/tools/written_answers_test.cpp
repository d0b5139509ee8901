// The tools that write their answers straight as text have no value to
// hold them to, so each result is held to the form every result has: JSON
// that reads back to the same compact bytes, whose text item is the pretty
// form of its structured copy, with every object's keys in ascending order.

#include "protocol/tool_catalog.h"
#include "server/mcp_handler.h"
#include "tools_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::mcp {
namespace {

struct File {
    std::string path;
    std::string content;
};

struct Case {
    std::string_view name;
    std::vector<File> files;
    std::string_view tool;
    std::string_view arguments;
    // Whether the tool answers (the rest are refusals).
    bool answers { true };
};

// Texts with everything the writer escapes or passes through: quotes,
// backslashes, controls, spaces and layout-like runs, slashes, non-ASCII.
constexpr std::string_view odd_texts = R"({"type":"timeline","version":4,"id":"timeline-\"odd\"","scenes":[
{"id":"scene-1","title":"Rome \"burns\" \\ at\tnight\n","script":"  spaced ,\n  \"x\": [1, 2]  ","notes":"\u0001\u001f\u007f/é漢字🎬","duration":0.1,
 "parts":[{"id":"part-1","name":"Visuals","continues":true,"trimStart":1.25,"selectedOptionId":"option-2",
  "options":[{"id":"option-1","path":"media/a b.png","label":"Wide \"shot\"","prompt":"a\nb","model":"m 1"},{"id":"option-2","path":"media/ü.png"}]}]},
{"id":"scene-2","duration":0.2,"parts":[]},
{"id":"scene-3","duration":3,"parts":[{"id":"part-2","name":"","options":[]}]}]})";

// Unknown keys before, between and after the own keys of every record,
// nested values whose keys are out of order, and a stored "start" that the
// answer's own start replaces.
constexpr std::string_view unknown_keys = R"({"type":"timeline","version":4,"id":"t","zeta":{"b":1,"a":[]},"scenes":[
{"id":"scene-1","duration":2,"aaa":{"z":{"y":2,"x":1},"a":[{"d":1,"c":2}]},"parts2":[],"start":99,"sceneNote":"n","zz":{},"empty":[],
 "parts":[{"id":"p","name":"N","options":[{"id":"o","path":"x.png","aa":true,"mid":null,"zz":-0.0}],"kind":"old","zzz":1e300}]},
{"id":"scene-2","duration":1e20,"start":"stored","title":"t","parts":[]}]})";

// Lengths that add up past the largest double: later starts and the
// length are null.
constexpr std::string_view endless = R"({"type":"timeline","version":4,"id":"t","scenes":[
{"id":"a","duration":1.7e308,"parts":[]},{"id":"b","duration":1.7e308,"parts":[]},{"id":"c","duration":1,"parts":[]}]})";

std::vector<File> deep_tree()
{
    std::vector<File> files;
    std::string folder = "deep";
    for (int level = 1; level <= 12; ++level) {
        folder += "/level " + std::to_string(level);
        files.push_back({ folder + "/clip " + std::to_string(level) + ".mp4", "v" });
    }
    return files;
}

std::vector<File> odd_names()
{
    return {
        { "shots/take\xff\xfe.wav", "w" },
        { "shots/half \xe2\x82.png", "p" },
        { "shots/quote \" and back\\slash.md", "q" },
        { "shots/tab\tname.txt", "t" },
        { "shots/ünï cødé 漢字.mov", "m" },
        { "shots/.hidden.md", "h" },
        { ".archive/old.md", "o" },
        { "notes.md", "" },
        { "Cut/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[]})" },
        { "Voice/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})" },
        { "Voice/take 1.wav", "w" },
    };
}

class WrittenAnswers : public testing::ToolsFixture {
protected:
    void SetUp() override { open_project(); }

    std::string as_text(std::string_view tool, json::Value const& arguments) { return call_tool_text(tool, arguments, m_bridge); }
};

// Whether `text` is a tool result as tool_result makes one; names the first
// fault.
::testing::AssertionResult is_result_form(std::string const& text)
{
    auto const read = json::parse(text);
    if (!read.ok())
        return ::testing::AssertionFailure() << "not JSON: " << read.error().message;
    auto const& result = read.value();
    if (json::write(result) != text)
        return ::testing::AssertionFailure() << "not the compact text of what it reads as";
    if (result != result.canonical())
        return ::testing::AssertionFailure() << "keys out of order";
    auto const* structured = result.find("structuredContent");
    if (result.find("isError")->as_bool())
        return structured ? ::testing::AssertionFailure() << "a refusal with an answer" : ::testing::AssertionSuccess();
    auto const& item = result.find("content")->as_array().at(0);
    if (!structured || item.find("text")->as_string() != json::write(*structured, json::Style::Pretty))
        return ::testing::AssertionFailure() << "the text item is not the pretty form of the structured copy";
    return ::testing::AssertionSuccess();
}

TEST_F(WrittenAnswers, HaveTheFormOfEveryResult)
{
    Case const cases[] = {
        { "an empty timeline", { { "Cut/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[]})" } }, "get_timeline", R"({"timeline":"Cut"})" },
        { "escapes, controls and non-ASCII", { { "Cut/metadata.json", std::string(odd_texts) } }, "get_timeline", R"({"timeline":"Cut/metadata.json"})" },
        { "unknown keys everywhere", { { "Zeit Linie é/metadata.json", std::string(unknown_keys) } }, "get_timeline", R"({"timeline":"Zeit Linie é"})" },
        { "lengths past the largest double", { { "Cut/metadata.json", std::string(endless) } }, "get_timeline", R"({"timeline":"Cut"})" },
        { "an older version, upgraded", { { "Cut/metadata.json", R"({"type":"timeline","version":3,"id":"t","scenes":[{"id":"s","duration":4,"parts":[{"id":"p","kind":"visuals","options":[]}]}]})" } }, "get_timeline", R"({"timeline":"Cut"})" },
        { "no such timeline", {}, "get_timeline", R"({"timeline":"Missing"})", false },
        { "not a timeline", { { "notes.md", "n" } }, "get_timeline", R"({"timeline":"notes.md"})", false },
        { "no timeline argument", {}, "get_timeline", R"({"timeline":3})", false },
        { "a new timeline", {}, "create_timeline", R"({"name":"Zeit Linie é"})" },
        { "a scene moved", { { "Cut/metadata.json", std::string(odd_texts) } }, "move_scene", R"({"timeline":"Cut","scene_id":"scene-3","index":0})" },
        { "an empty project", {}, "list_files", "{}" },
        { "names that are not UTF-8, quotes, tabs", odd_names(), "list_files", R"({"depth":3})" },
        { "hidden and archived entries", odd_names(), "list_files", R"({"depth":10,"include_hidden":true,"include_archive":true})" },
        { "a folder inside", odd_names(), "list_files", R"({"path":"shots","depth":0})" },
        { "deeper than the deepest depth", deep_tree(), "list_files", R"({"depth":99})" },
        { "a missing folder", {}, "list_files", R"({"path":"nowhere"})", false },
        { "a file as the folder", { { "notes.md", "n" } }, "list_files", R"({"path":"notes.md"})", false },
        { "found by name", odd_names(), "find_files", R"({"query":"TAKE","include_hidden":true})" },
        { "found everywhere", deep_tree(), "find_files", R"({"query":"clip"})" },
        { "an empty query", odd_names(), "find_files", R"({"query":"  "})" },
        { "no query", {}, "find_files", "{}", false },
        { "a tool without a text form", odd_names(), "read_text_file", R"({"path":"shots/tab\tname.txt"})" },
        { "an unknown tool", {}, "get_timelines", "{}", false },
    };
    for (auto const& c : cases) {
        for (auto const& file : c.files)
            write_file(file.path, file.content);
        auto const arguments = json::parse_canonical(c.arguments).value();
        auto const text = as_text(c.tool, arguments);
        EXPECT_TRUE(is_result_form(text)) << c.name;
        EXPECT_EQ(text.find(R"("isError":false)") != std::string::npos, c.answers) << c.name << ": " << text;
        for (auto const& entry : std::filesystem::directory_iterator(m_folder.path()))
            std::filesystem::remove_all(entry.path());
    }
}

// A timeline read before is kept in memory; a file changed behind it, by
// a writer that kept its length and time, must still be answered afresh
// on both roads.
TEST_F(WrittenAnswers, AFileChangedBehindTheLastReadIsReadAgain)
{
    write_file("Cut/metadata.json", std::string(odd_texts));
    auto const arguments = json::parse_canonical(R"({"timeline":"Cut"})").value();
    auto const before = as_text("get_timeline", arguments);

    auto const file = m_folder.path() / "Cut" / "metadata.json";
    auto const time = std::filesystem::last_write_time(file);
    auto changed = std::string(odd_texts);
    changed.replace(changed.find("Visuals"), 7, "Sounds!");
    write_file("Cut/metadata.json", changed);
    std::filesystem::last_write_time(file, time);

    auto const after = as_text("get_timeline", arguments);
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("Sounds!"), std::string::npos);
}

TEST_F(WrittenAnswers, ArgumentsThatAreNotAnObjectCountAsNone)
{
    write_file("a.md", "a");
    for (auto const* text : { "null", "[1]", "\"x\"" }) {
        auto const arguments = json::parse(text).value();
        EXPECT_EQ(as_text("list_files", arguments), as_text("list_files", json::Value::object())) << text;
        EXPECT_EQ(as_text("get_timeline", arguments), as_text("get_timeline", json::Value::object())) << text;
    }
}

TEST(WrittenAnswersWithoutProject, RefuseWithTheOpenProjectRefusal)
{
    tarnwick::testing::TempFolder config;
    testing::RecordingBridge bridge { config.path() };
    auto const arguments = json::parse(R"({"timeline":"Cut"})").value();
    auto const refusal = json::write(tool_error_result("no project is open in Tarnwick Ossel. Call open_project with the project's folder, or create_project for a new one."));
    for (auto const* tool : { "get_timeline", "list_files", "find_files", "read_text_file" })
        EXPECT_EQ(call_tool_text(tool, arguments, bridge), refusal) << tool;
}

// The endpoint's replies: a tool's result spliced into its reply, batches,
// and every message that is no tool call, each JSON that reads back to the
// same compact bytes, keys in ascending order.
TEST_F(WrittenAnswers, RepliesAreCompactJson)
{
    write_file("Cut/metadata.json", std::string(odd_texts));
    struct Body {
        std::string_view text;
        bool replies { true };
    };
    Body const bodies[] = {
        { R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_timeline","arguments":{"timeline":"Cut"}}})" },
        { R"({"jsonrpc":"2.0","id":"ïd \"1\"","method":"tools/call","params":{"name":"list_files","arguments":{"depth":10}}})" },
        { R"({"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"list_files"}})" },
        { R"({"jsonrpc":"2.0","id":{"b":1,"a":2},"method":"tools/call","params":{"name":"find_files","arguments":[]}})" },
        { R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"arguments":{}}})" },
        { R"({"jsonrpc":"2.0","id":3,"method":"tools/call"})" },
        { R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_files"}})", false },
        { R"({"jsonrpc":"2.0","id":4,"method":"ping"})" },
        { R"({"jsonrpc":"2.0","id":5,"result":{}})", false },
        { R"([{"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"get_timeline","arguments":{"timeline":"Cut"}}},)"
          R"({"jsonrpc":"2.0","method":"notifications/initialized"},{"jsonrpc":"2.0","id":7,"method":"nothing"},)"
          R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"read_text_file","arguments":{"path":"Cut/metadata.json"}}}])" },
        { R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])", false },
        { R"([])", false },
        { R"({})", false },
        { R"(7)", false },
    };
    auto const tools = agent_tools();
    for (auto const& [body_text, replies] : bodies) {
        auto const body = json::parse_canonical(body_text).value();
        auto const text = handle_body_text(body, m_bridge, *tools);
        ASSERT_EQ(text.has_value(), replies) << body_text;
        if (!text)
            continue;
        auto const read = json::parse(*text);
        ASSERT_TRUE(read.ok()) << body_text;
        EXPECT_EQ(json::write(read.value()), *text) << body_text;
        EXPECT_EQ(read.value(), read.value().canonical()) << body_text;
    }
}

}
}

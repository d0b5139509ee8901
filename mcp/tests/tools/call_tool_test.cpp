#include "tools/arguments.h"
#include "tools/tool_groups.h"
#include "tools/tool_result.h"

#include "tools_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

constexpr std::string_view gate_text = "no project is open in Tarnwick Ossel. Call open_project with the project's folder, or create_project for a new one.";

class CallTool : public testing::ToolsFixture { };

TEST_F(CallTool, UnknownNamesAreRefusedBeforeTheGate)
{
    struct Case {
        std::string_view name;
        std::string_view tool;
        std::string_view text;
    };
    Case const cases[] = {
        { "letter case counts", "Get_project", R"(there is no tool called "Get_project")" },
        { "a trailing blank counts", "list_files ", R"(there is no tool called "list_files ")" },
        { "empty name", "", R"(there is no tool called "")" },
        { "unknown name", "delete_everything", R"(there is no tool called "delete_everything")" },
    };
    for (bool open : { false, true }) {
        if (open)
            open_project();
        for (auto const& c : cases) {
            m_bridge.clear_calls();
            EXPECT_EQ(error_of(call(c.tool)), c.text) << c.name;
            EXPECT_TRUE(m_bridge.calls().empty()) << c.name;
        }
    }
}

TEST_F(CallTool, GatedToolsAskForAProjectBeforeReadingArguments)
{
    for (auto name : { "list_files", "set_project", "show_in_app", "get_timeline", "keep_take" }) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call(name, R"({"path":17,"depth":"x"})")), gate_text) << name;
        EXPECT_EQ(m_bridge.calls(), std::vector<std::string> { R"(["current_project"])" }) << name;
    }
}

TEST_F(CallTool, UngatedToolsRunWithoutAProject)
{
    EXPECT_EQ(answer_of(call("get_project")), R"({"hint":"Ask the user to open a project folder in Tarnwick Ossel, or call open_project.","open":false})");
    EXPECT_EQ(answer_of(call("list_projects")), R"({"projects":[]})");
    EXPECT_EQ(answer_of(call("update_app")), "{}");
    EXPECT_NE(answer_of(call("get_settings")).find(R"("settings":[)"), std::string::npos);
}

TEST_F(CallTool, ArgumentsThatAreNotAnObjectReachTheToolEmpty)
{
    for (auto arguments : { R"(["/tmp"])", R"("/tmp")", "null", "5" })
        EXPECT_EQ(error_of(call("open_project", arguments)), R"("path" is required and must be a string)") << arguments;
}

// Called directly: which tools still lack a body changes as they are written.
TEST_F(CallTool, ToolsWithoutABodyYetSayTheyAreNotAvailable)
{
    auto const project = open_project();
    auto const arguments = json::Value::object();
    auto const outcome = not_available_yet({ "list_files", m_bridge, arguments, &project });
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "list_files is not available in this build of Tarnwick Ossel yet");
}

TEST(ToolResult, WrapsAnswersAndFailures)
{
    struct Case {
        std::string_view name;
        ToolOutcome outcome;
        std::string_view result;
    };
    json::Value added = json::Value::object();
    added.push("b", json::Value(1));
    added.push("a", json::Value::object());
    added.find("a")->push("z", json::Value::array());
    added.find("a")->push("y", json::Value("\xff"));
    Case const cases[] = {
        { "failure: content and isError only", ToolError { "\"x\" does not exist" },
            R"({"content":[{"text":"\"x\" does not exist","type":"text"}],"isError":true})" },
        { "answer: keys in byte order in text and structuredContent, bytes that are not UTF-8 as U+FFFD", added,
            "{\"content\":[{\"text\":\"{\\n  \\\"a\\\": {\\n    \\\"y\\\": \\\"\xef\xbf\xbd\\\",\\n    \\\"z\\\": []\\n  },\\n  \\\"b\\\": 1\\n}\",\"type\":\"text\"}],"
            "\"isError\":false,\"structuredContent\":{\"a\":{\"y\":\"\xef\xbf\xbd\",\"z\":[]},\"b\":1}}" },
        { "empty object", json::Value::object(), R"({"content":[{"text":"{}","type":"text"}],"isError":false,"structuredContent":{}})" },
        { "an answer that is not an object has no structuredContent", json::Value(json::Array { json::Value(1) }),
            R"({"content":[{"text":"[\n  1\n]","type":"text"}],"isError":false})" },
        { "failure text that is not UTF-8", ToolError { "\"a\xc3(\" does not exist" },
            "{\"content\":[{\"text\":\"\\\"a\xef\xbf\xbd(\\\" does not exist\",\"type\":\"text\"}],\"isError\":true}" },
    };
    for (auto const& c : cases) {
        auto result = tool_result(c.outcome);
        EXPECT_EQ(json::write(result), c.result) << c.name;
        EXPECT_EQ(result, result.canonical()) << c.name;
    }
}

TEST(ToolArguments, Readers)
{
    struct Case {
        std::string_view arguments;
        std::string_view required_text;
        std::string_view optional_text;
        std::string_view index;
        std::string_view flag;
        std::string_view true_or_false;
        std::string_view number;
    };
    // Each reader looks at the key "path", "index" or "flag"; the number
    // reader at "index".
    Case const cases[] = {
        { "{}", R"(<"path" is required and must be a string>)", "-", "-", "false", "-", "-" },
        { R"({"path":"a/b","index":3,"flag":true})", "a/b", "a/b", "3", "true", "true", "3.0" },
        { R"({"path":"","index":0,"flag":false})", "", "", "0", "false", "false", "0.0" },
        { R"({"path":null,"index":null,"flag":null})", R"(<"path" is required and must be a string>)", "-", "-", "false", "-", "-" },
        { R"({"path":7,"index":-1,"flag":"true"})", R"(<"path" is required and must be a string>)", "-", "-", "false", R"(<"flag" must be true or false>)", "-1.0" },
        { R"({"path":["a"],"index":1.5,"flag":1})", R"(<"path" is required and must be a string>)", "-", "-", "false", R"(<"flag" must be true or false>)", "1.5" },
        { R"({"path":{},"index":"2","flag":{}})", R"(<"path" is required and must be a string>)", "-", "-", "false", R"(<"flag" must be true or false>)", "-" },
        { R"({"index":18446744073709551615})", R"(<"path" is required and must be a string>)", "-", "18446744073709551615", "false", "-", "1.8446744073709552e19" },
        { R"({"index":18446744073709551616})", R"(<"path" is required and must be a string>)", "-", "-", "false", "-", "1.8446744073709552e19" },
        { R"({"index":3.0})", R"(<"path" is required and must be a string>)", "-", "-", "false", "-", "3.0" },
        { R"({"index":3e0})", R"(<"path" is required and must be a string>)", "-", "-", "false", "-", "3.0" },
    };
    for (auto const& c : cases) {
        auto arguments = json::parse_canonical(c.arguments).value();
        auto required = required_text_argument(arguments, "path");
        EXPECT_EQ(required.ok() ? std::string(required.value()) : "<" + required.error().message + ">", c.required_text) << c.arguments;
        auto optional = optional_text_argument(arguments, "path");
        EXPECT_EQ(optional ? std::string(*optional) : "-", c.optional_text) << c.arguments;
        auto index = read_optional_index(arguments);
        EXPECT_EQ(index ? std::to_string(*index) : "-", c.index) << c.arguments;
        EXPECT_EQ(read_optional_bool(arguments, "flag") ? "true" : "false", c.flag) << c.arguments;
        auto strict = read_true_or_false(arguments, "flag");
        std::string strict_text = !strict.ok() ? "<" + strict.error().message + ">" : !strict.value() ? "-" : *strict.value() ? "true" : "false";
        EXPECT_EQ(strict_text, c.true_or_false) << c.arguments;
        auto number = read_optional_number(arguments, "index");
        EXPECT_EQ(number ? json::write(json::Value(*number)) : "-", c.number) << c.arguments;
        auto owned = optional_string_argument(arguments, "path");
        EXPECT_EQ(owned ? *owned : "-", c.optional_text) << c.arguments;
    }

    auto const missing = json::Value::object();
    EXPECT_EQ(required_index(missing, IndexRefusal::WholeNumber).error().message, R"("index" is required and must be a whole number)");
    EXPECT_EQ(required_index(missing, IndexRefusal::Required).error().message, R"("index" is required)");
}

// A name no file system here takes is refused naming the argument, before
// the system would refuse it in its own words.
TEST(ToolArguments, NamesLongerThanAFileSystemTakes)
{
    std::string const longest(longest_name, 'n');
    std::string const over(longest_name + 1, 'n');
    struct Case {
        std::string_view name;
        std::string text;
        std::string_view refusal;
    };
    Case const cases[] = {
        { "empty", "", "" },
        { "the longest name", longest, "" },
        { "the longest name in a path", "media/" + longest + "/" + longest, "" },
        { "one byte more", over, R"("name" holds a name of 256 bytes; a file or folder name can be at most 255 bytes)" },
        { "in a path", "media/" + over + "/x", R"("name" holds a name of 256 bytes; a file or folder name can be at most 255 bytes)" },
        { "after a backslash", "media\\" + over, R"("name" holds a name of 256 bytes; a file or folder name can be at most 255 bytes)" },
    };
    for (auto const& c : cases) {
        auto checked = check_name_lengths("name", c.text);
        EXPECT_EQ(checked.ok() ? "" : checked.error().message, c.refusal) << c.name;
        auto arguments = json::Value::object();
        arguments.push("name", json::Value(c.text));
        auto required = required_path_argument(arguments, "name");
        EXPECT_EQ(required.ok() ? "" : required.error().message, c.refusal) << c.name;
        auto optional = optional_path_argument(arguments, "name");
        EXPECT_EQ(optional.ok() ? "" : optional.error().message, c.refusal) << c.name;
    }
    auto const none = optional_path_argument(json::Value::object(), "name");
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none.value().has_value());
    EXPECT_EQ(required_path_argument(json::Value::object(), "name").error().message, R"("name" is required and must be a string)");
}

}
}

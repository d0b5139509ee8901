#include "../support/shell_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarnwick::shell::testing {
namespace {

using CommandTable = ShellFixture;

TEST_F(CommandTable, NamesAreMatchedExactly)
{
    std::atomic<int> replies { 0 };
    auto count = [&](CommandOutcome) { ++replies; };
    for (std::string_view name : { "Project_current", "project_current ", " project_current", "", "project", "nope" })
        EXPECT_FALSE(invoke_handler(m_host, name, "{}", count)) << name;
    EXPECT_EQ(replies.load(), 0);
    EXPECT_TRUE(invoke_handler(m_host, "project_current", "{}", count));
}

TEST_F(CommandTable, EveryCommandOfTheTableIsHandled)
{
    std::string_view const names[] = {
#define SHELL_COMMAND(name, state, arguments, answer) #name,
#include "page_table.def"
    };
    for (std::string_view name : names) {
        auto outcome = call(name, "{}");
        EXPECT_FALSE(!outcome.ok() && outcome.error().message == "<not handled>") << name;
    }
}

TEST_F(CommandTable, ArgumentsThatDoNotDecodeAreRefusedBeforeTheBodyRuns)
{
    struct Case {
        char const* name;
        char const* arguments;
        char const* expected;
    };
    Case const cases[] = {
        { "project_open", "{}", "error: command project_open missing required key path" },
        { "project_open", R"({"path":5})",
            "error: invalid args `path` for command `project_open`: invalid type: integer `5`, expected a string at line 1 column 9" },
        { "project_open", "[1]", "error: invalid args for command `project_open`: the arguments are not a JSON object" },
        { "project_open", "{", "error: invalid args for command `project_open`: EOF while parsing an object at line 1 column 1" },
        { "project_mark", R"({"path":"x","pinned":"yes"})",
            "error: invalid args `pinned` for command `project_mark`: invalid type: string \"yes\", expected a boolean at line 1 column 26" },
        { "fs_import", R"({"sources":"a","folder":""})",
            "error: invalid args `sources` for command `fs_import`: invalid type: string \"a\", expected a sequence at line 1 column 14" },
        { "fs_import", R"({"sources":["a",1],"folder":""})",
            "error: invalid args `sources` for command `fs_import`: invalid type: integer `1`, expected a string at line 1 column 17" },
        { "settings_change", R"({"change":{"show_archive":true,"dark":true}})",
            "error: invalid args `change` for command `settings_change`: unknown variant `dark`, expected one of `group_projects`, `show_hidden_files`, `show_archive` at line 1 column 37" },
        { "settings_change", R"({"change":{"show_archive":1}})",
            "error: invalid args `change` for command `settings_change`: invalid type: integer `1`, expected a boolean at line 1 column 27" },
        { "settings_change", R"({"change":[]})",
            "error: invalid args `change` for command `settings_change`: invalid type: sequence, expected a map at line 1 column 12" },
        { "agent_link", R"({"agent":"Codex"})",
            "error: invalid args `agent` for command `agent_link`: unknown variant `Codex`, expected one of `claudeCode`, `claudeDesktop`, `codex` at line 1 column 16" },
        { "project_request", R"({"request":{"request":"explode"}})",
            "error: invalid args `request` for command `project_request`: unknown variant `explode`, expected one of `list`, `createFolder`, `rename`, `move`, `duplicate`, `archive`, `restore`, `deletePermanently`, `emptyArchive`, `count`, `readText`, `readReview`, `keepChanges`, `revertChanges`, `loadTimeline`, `editTimeline`, `undoTimeline`, `redoTimeline`, `timelineHistory`, `loadRecording`, `editRecording`, `addTake`, `pages`, `seePage`, `search`" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer_of(c.name, c.arguments), c.expected) << c.name << " " << c.arguments;
    EXPECT_FALSE(exists(config_file("settings.json")));
}

TEST_F(CommandTable, ProjectCommandsNeedAnOpenProject)
{
    std::string const outside = make_project("outside");
    write_whole(outside + "/clip.txt", "clip");
    struct Case {
        char const* name;
        std::string arguments;
    };
    Case const cases[] = {
        { "fs_reveal", R"({"path":""})" },
        { "fs_import", R"({"sources":[)" + quoted(outside + "/clip.txt") + R"(],"folder":""})" },
        { "project_request", R"({"request":{"request":"list","path":""}})" },
        { "export_timeline", R"({"path":"media/Video"})" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer_of(c.name, c.arguments), "error: no project is open") << c.name;
    EXPECT_TRUE(m_window->revealed().empty());
    EXPECT_TRUE(m_window->events().empty());
}

TEST_F(CommandTable, ProjectCurrentIsTheOpenedFolderByItsTitle)
{
    EXPECT_EQ(answer_of("project_current"), "null");
    struct Case {
        std::string_view name;
        std::optional<std::string> title;
        std::string_view title_key;
    };
    for (auto const& c : { Case { "Film", "A Title", R"("title":"A Title",)" }, Case { "Untitled", std::nullopt, "" } }) {
        std::string const root = make_project(std::string(c.name), c.title);
        auto opened = answer_of("project_open", R"({"path":)" + quoted(root) + "}");
        std::string const expected = R"({"name":")" + std::string(c.name) + R"(","root":)" + quoted(root) + ","
            + std::string(c.title_key) + R"("setUp":false,"updated":false,"pinned":false,"done":false})";
        EXPECT_EQ(opened, expected) << c.name;
        EXPECT_EQ(answer_of("project_current"), expected) << c.name;
    }
}

TEST_F(CommandTable, ACallBeforeHostExistsIsRefused)
{
    std::promise<CommandOutcome> answered;
    EXPECT_TRUE(invoke_handler(nullptr, "mcp_status", "{}", [&](CommandOutcome outcome) { answered.set_value(outcome); }));
    auto outcome = answered.get_future().get();
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().message, "the application is still starting; command mcp_status cannot run yet");
}

TEST_F(CommandTable, McpStatusBeforeTheEndpointReports)
{
    EXPECT_EQ(answer_of("mcp_status"), R"({"listening":false})");
}

}
}

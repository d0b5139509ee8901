#include "agents/agent_setup.h"
#include "agents/connect_agent.h"
#include "json/json.h"
#include "test_support.h"

#include "test_support/peers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarnwick;
using namespace tarnwick::mcp;
using namespace agents_test;

namespace {

// The agents' own command-line tools (mcp/tests/agent_cli, `npm ci`) read
// what connect_agent wrote, and write entries that agent_status must read.
fs::path const tools = fs::path(TARNWICK_SOURCE_DIR) / "mcp" / "tests" / "agent_cli" / "node_modules" / ".bin";
// A space in the path checks that the entry keeps it as one argument.
std::string const exe = "/opt/tarnwick ossel/tarnwick-ossel";

class AgentCli : public WithTempFolder {
protected:
    void SetUp() override
    {
        WithTempFolder::SetUp();
        if (!fs::exists(tools / "claude") || !fs::exists(tools / "codex"))
            TARNWICK_SKIP_WITHOUT_PEER() << "run npm ci in mcp/tests/agent_cli to test against the agents' tools";
        fs::create_directories(home());
        fs::create_directories(claude_dir());
        fs::create_directories(codex_home());
    }

    fs::path home() const { return root() / "home"; }
    fs::path claude_dir() const { return root() / "claude"; }
    fs::path codex_home() const { return root() / "codex"; }
    AgentFolders folders() const { return { .profile = home(), .claude_config_dir = claude_dir(), .codex_home = codex_home() }; }

    // Runs one of the tools in a clean environment that points every
    // folder into the test's own and keeps them off the network.
    std::pair<std::string, int> run(std::string const& tool, std::string const& arguments, bool with_errors = true) const
    {
        char const* path = std::getenv("PATH");
        std::string command = "cd " + shell_quote(root().string()) + " && env -i PATH=" + shell_quote(path ? path : "/usr/bin:/bin")
            + " HOME=" + shell_quote(home().string()) + " CLAUDE_CONFIG_DIR=" + shell_quote(claude_dir().string())
            + " CODEX_HOME=" + shell_quote(codex_home().string())
            + " DISABLE_AUTOUPDATER=1 CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1 DISABLE_TELEMETRY=1 DISABLE_ERROR_REPORTING=1 "
            + shell_quote((tools / tool).string()) + " " + arguments + (with_errors ? " 2>&1" : " 2>/dev/null") + " < /dev/null";
        return run_command(command);
    }

    // The `tarnwick-ossel` server as `codex mcp list --json` reports it.
    std::optional<json::Value> codex_server(std::string const& name) const
    {
        auto [output, status] = run("codex", "mcp list --json", false);
        EXPECT_EQ(status, 0) << output;
        auto servers = json::parse(output);
        EXPECT_TRUE(servers.ok()) << output;
        if (!servers.ok() || !servers.value().is_array())
            return std::nullopt;
        for (auto const& server : servers.value().as_array()) {
            auto const* found = server.find("name");
            if (found && found->is_string() && found->as_string() == name)
                return server;
        }
        return std::nullopt;
    }
};

}

TEST_F(AgentCli, ClaudeCodeListsTheEntryWeWrote)
{
    write_whole(claude_dir() / ".claude.json", "{\n    \"numStartups\": 2,\n    \"projects\": {\n        \"/work\": {\n"
                                              "            \"allowedTools\": []\n        }\n    }\n}\n");
    auto setup = connect_agent(folders(), AgentApp::ClaudeCode, exe);
    ASSERT_TRUE(setup.ok()) << setup.error().message;
    EXPECT_EQ(setup.value().link, AgentLink::Linked);

    auto [list, list_status] = run("claude", "mcp list");
    EXPECT_EQ(list_status, 0) << list;
    EXPECT_NE(list.find("tarnwick-ossel: " + exe + " mcp"), std::string::npos) << list;

    auto [entry, entry_status] = run("claude", "mcp get tarnwick-ossel");
    EXPECT_EQ(entry_status, 0) << entry;
    EXPECT_NE(entry.find("Type: stdio"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Command: " + exe + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Args: mcp\n"), std::string::npos) << entry;

    // The tool rewrites the file in its own layout; the entry still counts.
    EXPECT_EQ(agent_status(folders(), AgentApp::ClaudeCode, exe).link, AgentLink::Linked);
}

TEST_F(AgentCli, ClaudeCodeEntriesItWroteItselfAreJudged)
{
    struct Case {
        char const* name;
        std::string command;
        std::string args;
        AgentLink expected;
    };
    Case const cases[] = {
        { "our program", exe, "mcp", AgentLink::Linked },
        { "another program", "/usr/bin/other-server", "mcp", AgentLink::Elsewhere },
        { "more arguments", exe, "mcp --verbose", AgentLink::Elsewhere },
    };
    for (auto const& c : cases) {
        (void)run("claude", "mcp remove tarnwick-ossel -s user");
        auto [added, status] = run("claude", "mcp add -s user tarnwick-ossel -- " + shell_quote(c.command) + " " + c.args);
        ASSERT_EQ(status, 0) << c.name << ": " << added;
        EXPECT_EQ(agent_status(folders(), AgentApp::ClaudeCode, exe).link, c.expected) << c.name;
    }

    // Connecting over the tool's own entry takes it over.
    ASSERT_TRUE(connect_agent(folders(), AgentApp::ClaudeCode, exe).ok());
    auto [entry, entry_status] = run("claude", "mcp get tarnwick-ossel");
    EXPECT_NE(entry.find("Command: " + exe + "\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Args: mcp\n"), std::string::npos) << entry;
}

TEST_F(AgentCli, CodexListsTheEntryWeWroteBesideItsOthers)
{
    std::string const before = "# my Codex settings\nmodel = \"o3\"\n\n[mcp_servers.docs]\ncommand = \"docs-server\" # keep me\n"
                               "args = [\"--stdio\"]\n\n[mcp_servers.tarnwick-ossel]\nurl = \"http://127.0.0.1:47130/mcp\"\n";
    write_whole(codex_home() / "config.toml", before);
    auto setup = connect_agent(folders(), AgentApp::Codex, exe);
    ASSERT_TRUE(setup.ok()) << setup.error().message;
    EXPECT_EQ(setup.value().link, AgentLink::Linked);

    auto ours = codex_server("tarnwick-ossel");
    ASSERT_TRUE(ours);
    auto const* transport = ours->find("transport");
    ASSERT_TRUE(transport && transport->is_object()) << json::write(*ours);
    EXPECT_EQ(json::write(*transport->find("type")), "\"stdio\"");
    EXPECT_EQ(json::write(*transport->find("command")), json::write(json::Value(exe)));
    EXPECT_EQ(json::write(*transport->find("args")), "[\"mcp\"]");
    auto docs = codex_server("docs");
    ASSERT_TRUE(docs);
    EXPECT_EQ(json::write(*docs->find("transport")->find("command")), "\"docs-server\"");
}

TEST_F(AgentCli, CodexEntriesItWroteItselfAreJudged)
{
    auto [added, status] = run("codex", "mcp add tarnwick-ossel -- " + shell_quote(exe) + " mcp");
    ASSERT_EQ(status, 0) << added;
    EXPECT_EQ(agent_status(folders(), AgentApp::Codex, exe).link, AgentLink::Linked);
    EXPECT_EQ(agent_status(folders(), AgentApp::Codex, "/somewhere/else").link, AgentLink::Elsewhere);
}

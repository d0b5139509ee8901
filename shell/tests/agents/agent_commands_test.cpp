#include "../support/shell_fixture.h"

#include "process.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnwick::shell::testing {
namespace {

std::string const tools = std::string(TARNWICK_SOURCE_DIR) + "/mcp/tests/agent_cli/node_modules/.bin";

// The agents' own command-line tools (npm, mcp/tests/agent_cli) read what
// agent_link wrote. Every folder the agents and the commands look in points
// into the test's own.
class AgentCommands : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        for (auto const& folder : { home(), claude_dir(), codex_home() })
            ASSERT_TRUE(platform::create_directories(folder).ok());
        ::setenv("HOME", home().c_str(), 1);
        ::setenv("CLAUDE_CONFIG_DIR", claude_dir().c_str(), 1);
        ::setenv("CODEX_HOME", codex_home().c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }

    std::string home() const { return m_scratch / "home"; }
    std::string claude_dir() const { return m_scratch / "claude"; }
    std::string codex_home() const { return m_scratch / "codex"; }

    // Runs an agent's tool in a clean environment kept off the network.
    std::string run_tool(std::string const& tool, std::vector<std::string> const& arguments) const
    {
        char const* path = std::getenv("PATH");
        std::vector<std::string> command { "-i", std::string("PATH=") + (path ? path : "/usr/bin:/bin"), "HOME=" + home(),
            "CLAUDE_CONFIG_DIR=" + claude_dir(), "CODEX_HOME=" + codex_home(), "DISABLE_AUTOUPDATER=1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC=1", "DISABLE_TELEMETRY=1", "DISABLE_ERROR_REPORTING=1", tools + "/" + tool };
        command.insert(command.end(), arguments.begin(), arguments.end());
        auto process = platform::Process::spawn("/usr/bin/env", command);
        if (!process.ok())
            return "<not started>";
        std::string output;
        (void)process.value().read_output([&](std::string_view chunk) { output += chunk; }, [&](std::string_view chunk) { output += chunk; });
        (void)process.value().wait();
        return output;
    }

    static std::string executable()
    {
        char buffer[4096];
        auto length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    }
};

TEST_F(AgentCommands, SetupsAreThreeRecordsInOrder)
{
    auto answer = answer_of("agent_setups");
    auto parsed = json::parse(answer);
    ASSERT_TRUE(parsed.ok()) << answer;
    auto const& records = parsed.value().as_array();
    ASSERT_EQ(records.size(), 3u);
    char const* agents[] = { "claudeCode", "claudeDesktop", "codex" };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].find("agent")->as_string(), agents[i]);
        EXPECT_EQ(records[i].find("link")->as_string(), "missing");
        EXPECT_NE(records[i].find("config"), nullptr);
        EXPECT_EQ(records[i].find("error"), nullptr);
    }
}

TEST_F(AgentCommands, ALinkedAgentSeesTheEntryInItsOwnTool)
{
    if (!(exists(tools + "/claude") && exists(tools + "/codex")))
        TARNWICK_SKIP_WITHOUT_PEER() << "missing: npm ci in mcp/tests/agent_cli";
    for (auto const* agent : { "claudeCode", "codex", "claudeDesktop" }) {
        auto linked = answer_of("agent_link", std::string(R"({"agent":")") + agent + "\"}");
        EXPECT_NE(linked.find(R"("link":"linked")"), std::string::npos) << agent << ": " << linked;
    }

    auto const claude = run_tool("claude", { "mcp", "get", "tarnwick-ossel" });
    EXPECT_NE(claude.find("Command: " + executable() + "\n"), std::string::npos) << claude;
    EXPECT_NE(claude.find("Args: mcp\n"), std::string::npos) << claude;
    auto const codex = run_tool("codex", { "mcp", "get", "tarnwick-ossel" });
    EXPECT_NE(codex.find("command: " + executable() + "\n"), std::string::npos) << codex;
    EXPECT_NE(codex.find("args: mcp\n"), std::string::npos) << codex;

    auto setups = answer_of("agent_setups");
    for (auto const* agent : { "claudeCode", "claudeDesktop", "codex" })
        EXPECT_NE(setups.find(std::string(R"({"agent":")") + agent + R"(","link":"linked")"), std::string::npos) << setups;
}

TEST_F(AgentCommands, AnUnreadableConfigurationRefusesTheLinkAndStaysAsItWas)
{
    write_whole(claude_dir() + "/.claude.json", "{ not json");
    auto linked = answer_of("agent_link", R"({"agent":"claudeCode"})");
    EXPECT_EQ(linked.rfind("error: Claude Code's settings at " + claude_dir() + "/.claude.json were left alone: ", 0), 0u) << linked;
    EXPECT_EQ(read_whole(claude_dir() + "/.claude.json"), "{ not json");
    auto setups = answer_of("agent_setups");
    EXPECT_NE(setups.find(R"({"agent":"claudeCode","link":"unreadable")"), std::string::npos) << setups;
}

}
}

#include "agents/agent_setup.h"
#include "test_support.h"

#include "test_support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tarnwick;
using namespace tarnwick::mcp;
using namespace agents_test;

namespace {

// Paths as a Windows build writes them, so the comparison rules are seen
// on backslashes too.
std::string const exe = "C:\\Tools\\Ossel\\tarnwick-ossel.exe";

std::string linked_entry(std::string const& command = "C:\\\\Tools\\\\Ossel\\\\tarnwick-ossel.exe", std::string const& args = R"(["mcp"])")
{
    return R"({"command": ")" + command + R"(", "args": )" + args + "}";
}

std::string servers_with(std::string const& entry)
{
    return R"({"mcpServers": {"other": {"command": "x"}, "tarnwick-ossel": )" + entry + "}}";
}

}

using ConfigLocations = WithTempFolder;

TEST_F(ConfigLocations, FollowTheBaseFolders)
{
    auto home = root() / "home";
    fs::create_directories(home);
    auto claude_dir = root() / "claude-config";
    fs::create_directories(claude_dir);
    auto codex_home = root() / "codex-home";
    fs::create_directories(codex_home);
    auto with_dot_claude = root() / "home-with-dot-claude";
    fs::create_directories(with_dot_claude / ".claude");
    auto with_claude_json = root() / "home-with-claude-json";
    write_whole(with_claude_json / ".claude.json", "{}");
    auto with_codex = root() / "home-with-codex";
    fs::create_directories(with_codex / ".codex");
    auto roaming = root() / "roaming";
    fs::create_directories(roaming / "Claude");

    struct Case {
        char const* name;
        AgentApp agent;
        AgentFolders folders;
        std::optional<fs::path> path;
        bool installed;
    };
    Case const cases[] = {
        { "claude dir wins over home", AgentApp::ClaudeCode, { .profile = home, .claude_config_dir = claude_dir },
            claude_dir / ".claude.json", true },
        { "claude dir that does not exist", AgentApp::ClaudeCode, { .profile = home, .claude_config_dir = root() / "nope" },
            root() / "nope" / ".claude.json", false },
        { "home without traces", AgentApp::ClaudeCode, { .profile = home }, home / ".claude.json", false },
        { "home with a .claude folder", AgentApp::ClaudeCode, { .profile = with_dot_claude }, with_dot_claude / ".claude.json", true },
        { "home with .claude.json", AgentApp::ClaudeCode, { .profile = with_claude_json }, with_claude_json / ".claude.json", true },
        { "claude without any folder", AgentApp::ClaudeCode, { .codex_home = codex_home }, std::nullopt, false },
        { "codex home", AgentApp::Codex, { .profile = home, .codex_home = codex_home }, codex_home / "config.toml", true },
        { "codex in home", AgentApp::Codex, { .profile = with_codex }, with_codex / ".codex" / "config.toml", true },
        { "codex in home, not there", AgentApp::Codex, { .profile = home }, home / ".codex" / "config.toml", false },
        { "codex without any folder", AgentApp::Codex, { .claude_config_dir = claude_dir }, std::nullopt, false },
        { "desktop in the settings folder", AgentApp::ClaudeDesktop, { .roaming_app_data = roaming },
            roaming / "Claude" / "claude_desktop_config.json", true },
        { "desktop not installed", AgentApp::ClaudeDesktop, { .roaming_app_data = home },
            home / "Claude" / "claude_desktop_config.json", false },
        { "desktop without folders", AgentApp::ClaudeDesktop, { .profile = home }, std::nullopt, false },
    };
    for (auto const& c : cases) {
        auto location = agent_config_path(c.folders, c.agent);
        ASSERT_EQ(location.has_value(), c.path.has_value()) << c.name;
        if (!location)
            continue;
        EXPECT_EQ(location->path, *c.path) << c.name;
        EXPECT_EQ(location->installed, c.installed) << c.name;
    }
}

TEST_F(ConfigLocations, DesktopPrefersPackagedFoldersThatHoldTheFile)
{
    auto local = root() / "local";
    auto roaming = root() / "roaming";
    auto package = [&](std::string const& name) { return local / "Packages" / name / "LocalCache" / "Roaming" / "Claude"; };
    fs::create_directories(package("Claude_b"));
    fs::create_directories(package("Claude_a"));
    fs::create_directories(package("ANTHROPICCLAUDE_x"));
    fs::create_directories(package("MyClaude_x"));
    write_whole(local / "Packages" / "claude_file", "not a folder");

    auto candidates = store_package_folders(local);
    std::sort(candidates.begin(), candidates.end());
    std::vector<fs::path> const expected { package("ANTHROPICCLAUDE_x"), package("Claude_a"), package("Claude_b") };
    EXPECT_EQ(candidates, expected);

    AgentFolders folders { .roaming_app_data = roaming, .local_app_data = local };
    // No candidate holds the file: the settings folder is chosen, and the
    // candidates alone make it count as installed.
    auto location = agent_config_path(folders, AgentApp::ClaudeDesktop);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->path, roaming / "Claude" / "claude_desktop_config.json");
    EXPECT_TRUE(location->installed);

    write_whole(package("Claude_b") / "claude_desktop_config.json", "{}");
    write_whole(package("Claude_a") / "claude_desktop_config.json", "{}");
    location = agent_config_path(folders, AgentApp::ClaudeDesktop);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->path, package("Claude_a") / "claude_desktop_config.json");
    EXPECT_TRUE(store_package_folders(root() / "no-such-folder").empty());
}

TEST(AgentFolders, TakeTheVariablesWhenNotEmpty)
{
    struct Case {
        char const* name;
        char const* claude;
        char const* codex;
        std::optional<fs::path> claude_expected;
        std::optional<fs::path> codex_expected;
    };
    Case const cases[] = {
        { "both set", "/c", " /x ", fs::path("/c"), fs::path(" /x ") },
        { "empty counts as unset", "", "", std::nullopt, std::nullopt },
        { "unset", nullptr, nullptr, std::nullopt, std::nullopt },
    };
    for (auto const& c : cases) {
        tarnwick::testing::ScopedEnvironment environment;
        environment.set("CLAUDE_CONFIG_DIR", c.claude ? std::optional<std::string>(c.claude) : std::nullopt);
        environment.set("CODEX_HOME", c.codex ? std::optional<std::string>(c.codex) : std::nullopt);
        auto folders = agent_folders();
        EXPECT_EQ(folders.claude_config_dir, c.claude_expected) << c.name;
        EXPECT_EQ(folders.codex_home, c.codex_expected) << c.name;
        EXPECT_TRUE(folders.profile) << c.name;
        EXPECT_FALSE(folders.local_app_data) << c.name;
    }
}

using AgentStatusJson = WithTempFolder;

TEST_F(AgentStatusJson, JudgesTheEntries)
{
    struct Case {
        char const* name;
        AgentApp agent;
        std::optional<std::string> content;
        AgentLink expected;
        std::string error_start = {};
    };
    auto const cc = AgentApp::ClaudeCode;
    auto const cd = AgentApp::ClaudeDesktop;
    std::string const project_other = R"({"mcpServers": {"tarnwick-ossel": )" + linked_entry("/usr/bin/other") + "}}";
    std::string const project_linked = R"({"mcpServers": {"tarnwick-ossel": )" + linked_entry() + "}}";
    Case const cases[] = {
        { "no file", cc, std::nullopt, AgentLink::Missing },
        { "white space only", cc, " \n\t ", AgentLink::Missing },
        { "null is not an object", cc, "null", AgentLink::Unreadable, "it isn't a JSON object (" },
        { "byte-order mark", cc, "\xEF\xBB\xBF{}", AgentLink::Unreadable, "it isn't a JSON object (" },
        { "invalid UTF-8", cc, "{\"a\": \"\xFF\"}", AgentLink::Unreadable, "it can't be read (stream did not contain valid UTF-8)" },
        { "servers null", cc, R"({"mcpServers": null})", AgentLink::Missing },
        { "servers an array", cc, R"({"mcpServers": []})", AgentLink::Unreadable, "its mcpServers isn't an object" },
        { "other servers only", cc, R"({"mcpServers": {"x": {}}})", AgentLink::Missing },
        { "linked", cc, servers_with(linked_entry()), AgentLink::Linked },
        { "ASCII case differs", cc, servers_with(linked_entry("c:\\\\TOOLS\\\\ossel\\\\TARNWICK-OSSEL.EXE")), AgentLink::Linked },
        { "slash instead of backslash", cc, servers_with(linked_entry("C:/Tools/Ossel/tarnwick-ossel.exe")), AgentLink::Elsewhere },
        { "extra argument", cc, servers_with(linked_entry("C:\\\\Tools\\\\Ossel\\\\tarnwick-ossel.exe", R"(["mcp", "x"])")),
            AgentLink::Elsewhere },
        { "upper-case argument", cc, servers_with(linked_entry("C:\\\\Tools\\\\Ossel\\\\tarnwick-ossel.exe", R"(["MCP"])")),
            AgentLink::Elsewhere },
        { "argument not text", cc, servers_with(linked_entry("C:\\\\Tools\\\\Ossel\\\\tarnwick-ossel.exe", R"([1])")),
            AgentLink::Elsewhere },
        { "no command", cc, servers_with(R"({"args": ["mcp"]})"), AgentLink::Elsewhere },
        { "entry a string", cc, servers_with(R"("tarnwick-ossel")"), AgentLink::Elsewhere },
        { "only in a project", cc, R"({"projects": {"/p": )" + project_linked + "}}", AgentLink::Elsewhere },
        { "project starts another program", cc,
            R"({"mcpServers": {"tarnwick-ossel": )" + linked_entry() + R"(}, "projects": {"/a": )" + project_linked + R"(, "/b": )"
                + project_other + "}}",
            AgentLink::Elsewhere },
        { "top and projects linked", cc,
            R"({"mcpServers": {"tarnwick-ossel": )" + linked_entry() + R"(}, "projects": {"/a": )" + project_linked + "}}",
            AgentLink::Linked },
        { "name mentioned elsewhere in a project", cc,
            R"({"projects": {"/a": {"note": "tarnwick-ossel", "mcpServers": {"x": {}}}, "/b": "tarnwick-ossel"}})", AgentLink::Missing },
        { "projects not an object", cc, R"({"projects": ["tarnwick-ossel"]})", AgentLink::Missing },
        { "desktop ignores projects", cd, R"({"projects": {"/p": )" + project_linked + "}}", AgentLink::Missing },
        { "desktop linked", cd, servers_with(linked_entry()), AgentLink::Linked },
    };
    for (auto const& c : cases) {
        auto folder = root() / c.name;
        fs::create_directories(folder / "Claude");
        AgentFolders folders { .roaming_app_data = folder, .claude_config_dir = folder };
        auto file = c.agent == cc ? folder / ".claude.json" : folder / "Claude" / "claude_desktop_config.json";
        if (c.content)
            write_whole(file, *c.content);
        auto setup = agent_status(folders, c.agent, exe);
        EXPECT_EQ(setup.agent, c.agent) << c.name;
        EXPECT_EQ(setup.link, c.expected) << c.name;
        EXPECT_EQ(setup.config, file.string()) << c.name;
        EXPECT_TRUE(setup.installed) << c.name;
        EXPECT_EQ(setup.error.has_value(), c.expected == AgentLink::Unreadable) << c.name;
        if (setup.error) {
            EXPECT_TRUE(setup.error->starts_with(c.error_start)) << c.name << ": " << *setup.error;
        }
        if (c.content) {
            EXPECT_EQ(read_whole(file), *c.content) << c.name << ": reading changed the file";
        }
    }
}

TEST_F(AgentStatusJson, AFileThatCannotBeReadIsUnreadable)
{
    fs::create_directories(root() / ".claude.json");
    auto setup = agent_status({ .claude_config_dir = root() }, AgentApp::ClaudeCode, exe);
    EXPECT_EQ(setup.link, AgentLink::Unreadable);
    EXPECT_EQ(setup.error, "it can't be read (Is a directory (os error 21))");
}

TEST(AgentStatus, WithoutAHomeFolder)
{
    for (auto agent : all_agents) {
        auto setup = agent_status({}, agent, exe);
        EXPECT_EQ(setup.link, AgentLink::Unreadable);
        EXPECT_FALSE(setup.installed);
        EXPECT_EQ(setup.config, "");
        EXPECT_EQ(setup.error, "this computer has no home folder");
        EXPECT_EQ(json::write(to_json(setup)), "{\"agent\":\"" + std::string(agent_id(agent))
                + "\",\"link\":\"unreadable\",\"installed\":false,\"config\":\"\",\"error\":\"this computer has no home folder\"}");
    }
}

TEST(AgentSetupJson, LeavesOutAnAbsentError)
{
    AgentSetup setup { AgentApp::ClaudeDesktop, AgentLink::Linked, true, "/h/Claude/claude_desktop_config.json", std::nullopt };
    EXPECT_EQ(json::write(to_json(setup)),
        R"({"agent":"claudeDesktop","link":"linked","installed":true,"config":"/h/Claude/claude_desktop_config.json"})");
}

TEST(AgentIds, RoundTrip)
{
    for (auto agent : all_agents)
        EXPECT_EQ(agent_from_id(agent_id(agent)), agent);
    EXPECT_EQ(agent_from_id("ClaudeCode"), std::nullopt);
}

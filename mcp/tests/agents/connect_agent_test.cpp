/*
 * Checks the way from an agent's existing settings to a connected agent. json_config_text and
 * server_entry are tested on strings alone, where the exact layout matters. connect_agent is then
 * run on real files: it finds the agent's file from the given folders, reads it, writes the new
 * text and reports the link. Those tests pin what must survive a write, such as symbolic links,
 * permission bits and the old content after a failure. The expected system errors and the /proc
 * case are Linux's.
 */
#include "agents/connect_agent.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarnwick::mcp;
using namespace agents_test;

namespace {

// Also spelled out in the JSON texts below, which must change with it.
std::string const exe = "/opt/ossel/tarnwick-ossel";

// Compared byte for byte, so two-space indentation, keys in alphabetical order and the final line
// break are all part of the contract.
std::string const fresh_claude_code = R"({
  "mcpServers": {
    "tarnwick-ossel": {
      "args": [
        "mcp"
      ],
      "command": "/opt/ossel/tarnwick-ossel",
      "type": "stdio"
    }
  }
}
)";

// The same document without "type", which is written for Claude Code but not for Claude Desktop.
std::string const fresh_claude_desktop = R"({
  "mcpServers": {
    "tarnwick-ossel": {
      "args": [
        "mcp"
      ],
      "command": "/opt/ossel/tarnwick-ossel"
    }
  }
}
)";

// The entry as written inside a top-level `mcpServers`.
std::string const entry_at_depth_1 = R"({
      "args": [
        "mcp"
      ],
      "command": "/opt/ossel/tarnwick-ossel",
      "type": "stdio"
    })";

}

// Objects on the way to the entry are laid out again with two-space steps, while values beside
// that way are copied as raw text. In the tipsHistory row the top-level keys move from four spaces
// to two, yet "four" keeps its eight.
TEST(JsonConfigText, RewritesOnlyTheEntry)
{
    struct Case {
        char const* name;
        AgentApp agent;
        // Empty means there is no file, which is a different input from a blank one, though both
        // lead to the fresh document.
        std::optional<std::string> input;
        std::string expected;
    };
    auto const cc = AgentApp::ClaudeCode;
    auto const cd = AgentApp::ClaudeDesktop;
    // A replaced entry stays where it was, ahead of "b" in the string row, and null servers are
    // filled in place; only servers that didn't exist go last. For Claude Code a project is
    // rewritten when its own mcpServers has the entry: "/a" changes, "/b" is copied. The name
    // inside a note's value doesn't count. Claude Desktop's projects are left as they are, even
    // with an entry inside. Of an old entry, env survives with its keys sorted, and url is
    // dropped.
    Case const cases[] = {
        { "no file", cc, std::nullopt, fresh_claude_code },
        { "white space only", cc, " \n\t\n", fresh_claude_code },
        { "desktop without a file", cd, std::nullopt, fresh_claude_desktop },
        { "other members keep their text, the new servers come last", cc,
            "{\n    \"numStartups\": 3,\n    \"tipsHistory\": {\n        \"four\": 4\n    }\n}",
            "{\n  \"numStartups\": 3,\n  \"tipsHistory\": {\n        \"four\": 4\n    },\n  \"mcpServers\": {\n    \"tarnwick-ossel\": "
                + entry_at_depth_1 + "\n  }\n}\n" },
        { "old entry: url dropped, env sorted, keys in order", cc,
            R"({"mcpServers":{"a":{"command":"x"},"tarnwick-ossel":{"url":"u","env":{"Z":"1","A":"2"},"command":"old","args":[]}},"z":1})",
            R"({
  "mcpServers": {
    "a": {"command":"x"},
    "tarnwick-ossel": {
      "args": [
        "mcp"
      ],
      "command": "/opt/ossel/tarnwick-ossel",
      "env": {
        "A": "2",
        "Z": "1"
      },
      "type": "stdio"
    }
  },
  "z": 1
}
)" },
        { "desktop drops type and url", cd, R"({"mcpServers": {"tarnwick-ossel": {"type": "http", "url": "http://x", "command": "c"}}})",
            fresh_claude_desktop },
        { "a string entry is replaced in its place", cc, R"({"mcpServers": {"tarnwick-ossel": "old", "b": {}}})",
            "{\n  \"mcpServers\": {\n    \"tarnwick-ossel\": " + entry_at_depth_1 + ",\n    \"b\": {}\n  }\n}\n" },
        { "a null entry is replaced", cc, R"({"mcpServers": {"tarnwick-ossel": null}})", fresh_claude_code },
        { "null servers become the entry in their place", cc, R"({"mcpServers": null, "after": true})",
            "{\n  \"mcpServers\": {\n    \"tarnwick-ossel\": " + entry_at_depth_1 + "\n  },\n  \"after\": true\n}\n" },
        { "a project that has the entry is rewritten, the other kept", cc,
            R"({"projects": {"/a": {"allowedTools": [], "mcpServers": {"tarnwick-ossel": {"command": "/usr/bin/other", "args": ["x"]}}}, "/b": {"mcpServers": {}}}})",
            R"({
  "projects": {
    "/a": {
      "allowedTools": [],
      "mcpServers": {
        "tarnwick-ossel": {
          "args": [
            "mcp"
          ],
          "command": "/opt/ossel/tarnwick-ossel",
          "type": "stdio"
        }
      }
    },
    "/b": {"mcpServers": {}}
  },
  "mcpServers": {
    "tarnwick-ossel": )" + entry_at_depth_1
                + "\n  }\n}\n" },
        { "projects without the entry keep their text", cc,
            "{\"projects\": {\"/a\": {\"note\": \"tarnwick-ossel\"},\n   \"/b\": {}}}",
            "{\n  \"projects\": {\"/a\": {\"note\": \"tarnwick-ossel\"},\n   \"/b\": {}},\n  \"mcpServers\": {\n    \"tarnwick-ossel\": "
                + entry_at_depth_1 + "\n  }\n}\n" },
        { "desktop leaves projects alone", cd,
            R"({"projects": {"/a": {"mcpServers": {"tarnwick-ossel": {"command": "x"}}}}})",
            "{\n  \"projects\": {\"/a\": {\"mcpServers\": {\"tarnwick-ossel\": {\"command\": \"x\"}}}},\n  \"mcpServers\": {\n"
            "    \"tarnwick-ossel\": {\n      \"args\": [\n        \"mcp\"\n      ],\n      \"command\": \"/opt/ossel/tarnwick-ossel\"\n    }\n  }\n}\n" },
    };
    for (auto const& c : cases) {
        auto text = json_config_text(c.agent, c.input, exe);
        ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().message;
        EXPECT_EQ(text.value(), c.expected) << c.name;
    }
}

TEST(ServerEntry, EscapesThePathAsJson)
{
    // The path mixes backslashes and quotes, so the \" in it must come out as \\\" in JSON. The
    // depth of 1 sets the layout: keys at six spaces and the closing brace at four, as inside a
    // top-level mcpServers.
    auto table = server_entry(nullptr, 1, "C:\\Program Files\\\"Ossel\"\\t.exe", EntryType::Omitted);
    // An ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(table.find("tarnwick-ossel"), nullptr);
    EXPECT_EQ(*table.find("tarnwick-ossel"),
        "{\n      \"args\": [\n        \"mcp\"\n      ],\n      \"command\": \"C:\\\\Program Files\\\\\\\"Ossel\\\"\\\\t.exe\"\n    }");
}

using ConnectAgent = WithTempFolder;

// Starts from folders that don't exist, as for an agent that has not written any settings yet.
TEST_F(ConnectAgent, MakesTheFolderAndTheFileAndReportsLinked)
{
    // Two missing levels, so making just the last folder would not be enough.
    auto folder = root() / "not" / "yet";
    AgentFolders folders { .claude_config_dir = folder };
    auto setup = connect_agent(folders, AgentApp::ClaudeCode, exe);
    ASSERT_TRUE(setup.ok()) << setup.error().message;
    EXPECT_EQ(read_whole(folder / ".claude.json"), fresh_claude_code);
    EXPECT_EQ(setup.value().link, AgentLink::Linked);
    // Holds although the folder wasn't there before the call, so the report describes the state
    // after the write.
    EXPECT_TRUE(setup.value().installed);
    EXPECT_EQ(setup.value().config, (folder / ".claude.json").string());

    // With just the profile folder given, Codex's file is sought in .codex below it. With
    // codex_home, as in the failure cases, config.toml lies directly in that folder.
    auto codex = connect_agent({ .profile = root() }, AgentApp::Codex, exe);
    ASSERT_TRUE(codex.ok()) << codex.error().message;
    EXPECT_EQ(read_whole(root() / ".codex" / "config.toml"),
        "[mcp_servers.tarnwick-ossel]\ncommand = \"/opt/ossel/tarnwick-ossel\"\nargs = [\"mcp\"]\n");
    EXPECT_EQ(codex.value().link, AgentLink::Linked);
}

// The wording of the message tells how far a call got: "can't be found" means there was no folder
// to look in, "left alone" that reading or understanding the file failed, and "couldn't be saved"
// that the write failed.
TEST_F(ConnectAgent, FailuresLeaveTheFileAsItWas)
{
    // A file in the place of a folder makes paths below it fail with "Not a directory" instead of
    // "not found". That difference matters, because a missing file is simply created while one
    // that can't be read must stop the call.
    write_whole(root() / "plain", "a file, not a folder");
    struct Case {
        char const* name;
        AgentApp agent;
        AgentFolders folders;
        fs::path file;
        // Empty for cases where no file is set up; `file` is then unused.
        std::optional<std::string> content;
        // Only the start of the message, because some rows end at the parenthesis that opens the
        // parser's detail.
        std::string expected;
    };
    auto const cc_file = root() / "cc" / ".claude.json";
    auto const codex_file = root() / "codex" / "config.toml";
    Case const cases[] = {
        { "no home folder", AgentApp::ClaudeCode, {}, {}, std::nullopt, "Claude Code's settings can't be found: this computer has no home folder" },
        { "no home folder for codex", AgentApp::Codex, {}, {}, std::nullopt, "Codex's settings can't be found: this computer has no home folder" },
        { "servers a number", AgentApp::ClaudeCode, { .claude_config_dir = root() / "cc" }, cc_file, R"({"mcpServers": 5})",
            "Claude Code's settings at " + cc_file.string() + " were left alone: its mcpServers isn't an object" },
        { "not JSON", AgentApp::ClaudeCode, { .claude_config_dir = root() / "cc" }, cc_file, "{,}",
            "Claude Code's settings at " + cc_file.string() + " were left alone: it isn't a JSON object (" },
        { "not TOML", AgentApp::Codex, { .codex_home = root() / "codex" }, codex_file, "model = \n",
            "Codex's settings at " + codex_file.string() + " were left alone: it isn't TOML (" },
        { "servers an array of tables", AgentApp::Codex, { .codex_home = root() / "codex" }, codex_file, "[[mcp_servers]]\nx = 1\n",
            "Codex's settings at " + codex_file.string() + " were left alone: its mcp_servers isn't a table" },
        // Nothing can be made inside /proc, not even by root; reading there
        // finds nothing, so only the write fails.
        { "folder cannot be made", AgentApp::Codex, { .codex_home = "/proc/tarnwick-ossel-test" }, {}, std::nullopt,
            "Codex's settings couldn't be saved at /proc/tarnwick-ossel-test/config.toml: No such file or directory (os error 2)" },
        { "a path through a file cannot be read", AgentApp::Codex, { .codex_home = root() / "plain" / "codex" }, {}, std::nullopt,
            "Codex's settings at " + (root() / "plain" / "codex" / "config.toml").string()
                + " were left alone: it can't be read (Not a directory (os error 20))" },
    };
    for (auto const& c : cases) {
        // Rows share paths, so each one first overwrites what the row before it left there.
        if (c.content)
            write_whole(c.file, *c.content);
        auto result = connect_agent(c.folders, c.agent, exe);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(result.error().message.starts_with(c.expected)) << c.name << ": " << result.error().message;
        if (c.content) {
            EXPECT_EQ(read_whole(c.file), *c.content) << c.name;
        }
    }
    // The last row went through this path, and must not have replaced the file with a folder.
    EXPECT_EQ(read_whole(root() / "plain"), "a file, not a folder");
}

// Covers settings kept elsewhere and linked into place. The new text has to reach the link's
// target, with the link itself unchanged.
TEST_F(ConnectAgent, ReplacesALinkedFileAtItsTargetAndKeepsTheLink)
{
    // link_text is what the link literally contains; target is where that leads, and where the
    // written file is looked for.
    struct Case {
        char const* name;
        std::string link_text;
        fs::path target;
        bool target_exists;
    };
    // A relative link counts from the folder that holds it: ../dotfiles/b.json in config-b leads
    // to dotfiles/b.json under the root.
    Case const cases[] = {
        { "absolute link to an existing file", (root() / "dotfiles" / "a.json").string(), root() / "dotfiles" / "a.json", true },
        { "relative link to a file not there yet", "../dotfiles/b.json", root() / "dotfiles" / "b.json", false },
    };
    for (auto const& c : cases) {
        // Each case has a folder of its own, since create_symlink fails where a name is already
        // taken.
        auto folder = root() / (std::string("config-") + (c.target_exists ? "a" : "b"));
        fs::create_directories(folder);
        // Made for both cases, so in the second one the file is missing but its folder is not.
        fs::create_directories(root() / "dotfiles");
        if (c.target_exists)
            write_whole(c.target, "{\"keep\": 1}");
        fs::create_symlink(c.link_text, folder / ".claude.json");

        auto setup = connect_agent({ .claude_config_dir = folder }, AgentApp::ClaudeCode, exe);
        ASSERT_TRUE(setup.ok()) << c.name << ": " << setup.error().message;
        EXPECT_EQ(setup.value().link, AgentLink::Linked) << c.name;
        // Renaming a new file onto the link's own path would turn it into a plain file and leave
        // the target out of date.
        EXPECT_TRUE(fs::is_symlink(folder / ".claude.json")) << c.name;
        EXPECT_EQ(fs::read_symlink(folder / ".claude.json").string(), c.link_text) << c.name;
        auto written = read_whole(c.target);
        EXPECT_NE(written.find("\"tarnwick-ossel\""), std::string::npos) << c.name;
        // Compares two truths: "keep" must be in the new text exactly when the target existed
        // before.
        EXPECT_EQ(written.find("\"keep\": 1") != std::string::npos, c.target_exists) << c.name;
    }
}

// The group's read bit in 0640 is what gives a lost mode away, because a file made anew as 0600
// would lack it.
TEST_F(ConnectAgent, KeepsThePermissionsOfTheReplacedFile)
{
    auto file = root() / ".claude.json";
    write_whole(file, "{\"primaryApiKey\": \"secret\"}");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(connect_agent({ .claude_config_dir = root() }, AgentApp::ClaudeCode, exe).ok());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// The first call may lay the text out anew; the second must find nothing left to change, down to
// the byte.
TEST_F(ConnectAgent, ConnectingAgainChangesNothing)
{
    struct Case {
        char const* name;
        AgentApp agent;
        fs::path file;
        std::string content;
    };
    // One root serves all three agents, because their file names differ and Claude Desktop's file
    // has a subfolder of its own.
    AgentFolders const folders { .roaming_app_data = root(), .claude_config_dir = root(), .codex_home = root() };
    // Each text starts out unfinished: an outdated project entry, servers without the entry, and a
    // dotted entry that has only a url.
    Case const cases[] = {
        { "claude code", AgentApp::ClaudeCode, root() / ".claude.json",
            R"({"projects": {"/a": {"mcpServers": {"tarnwick-ossel": {"command": "old"}}}}, "x": [1]})" },
        { "claude desktop", AgentApp::ClaudeDesktop, root() / "Claude" / "claude_desktop_config.json", R"({"mcpServers": {"a": {}}})" },
        { "codex", AgentApp::Codex, root() / "config.toml", "# c\n[mcp_servers]\ntarnwick-ossel.url = \"u\"\n[x]\ny = 1\n" },
    };
    for (auto const& c : cases) {
        write_whole(c.file, c.content);
        ASSERT_TRUE(connect_agent(folders, c.agent, exe).ok()) << c.name;
        // Taken after the first call, so the comparison is between two outputs and not with the
        // original content.
        auto first = read_whole(c.file);
        auto again = connect_agent(folders, c.agent, exe);
        ASSERT_TRUE(again.ok()) << c.name;
        EXPECT_EQ(again.value().link, AgentLink::Linked) << c.name;
        EXPECT_EQ(read_whole(c.file), first) << c.name;
    }
}

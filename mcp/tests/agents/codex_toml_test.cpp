/*
 * Checks how codex_config_text splices the tarnwick-ossel entry into Codex's TOML text, and how
 * codex_link grades an entry that is already there. Each splice result is compared byte for byte
 * with an expected text, then inputs and results go through Python's tomllib in a single run, so a
 * second parser confirms what the edit means. The failure test ties the two functions together: on
 * the same bad input both must give the same error. Only the splice test touches the disk and
 * starts a child process.
 */
#include "agents/codex_toml.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace tarnwick::mcp;
using namespace agents_test;

namespace {

// The expected texts below repeat this path by hand, so it can't be changed here alone.
std::string const exe = "/opt/ossel/tarnwick-ossel";
// Ends with a line break so that a case can append whatever follows the entry directly.
std::string const entry_lines = "command = \"/opt/ossel/tarnwick-ossel\"\nargs = [\"mcp\"]\n";
// Has no blank line before it or after it. Each case adds the separating line breaks itself, which
// shows where the splice must put them.
std::string const new_table = "[mcp_servers.tarnwick-ossel]\n" + entry_lines;
// The one-line form, needed where the servers are themselves an inline table: a [header] can't
// extend an inline table in TOML.
std::string const inline_entry = "{ command = \"/opt/ossel/tarnwick-ossel\", args = [\"mcp\"] }";

// Python's reader, as an independent judge: prints the entry's command and
// args, then the rest of the document with the entry taken out.
// One run for all files: three lines for each.
std::string const judge = R"(
import json, sys, tomllib
for name in sys.argv[1:]:
    doc = tomllib.load(open(name, 'rb'))
    servers = doc.get('mcp_servers', {})
    entry = servers.pop('tarnwick-ossel', None)
    if isinstance(entry, dict):
        print(json.dumps([entry.pop('command', None), entry.pop('args', None)]))
        print(json.dumps(entry, sort_keys=True, default=str))
    else:
        print(json.dumps(entry))
        print('null')
    if not servers:
        doc.pop('mcp_servers', None)
    print(json.dumps(doc, sort_keys=True, default=str))
)";

// Lends the splice test a folder for the judge script and the files it reads.
class CodexSplice : public WithTempFolder {
protected:
    // tomllib's view of each text: entry command/args, other entry keys,
    // the rest of the document; three lines per text.
    std::vector<std::string> judged(std::vector<std::string> const& texts)
    {
        // Run from a file, the script's own quotes and line breaks don't have to pass through the
        // shell.
        write_whole(root() / "judge.py", judge);
        std::string command = "python3 " + shell_quote((root() / "judge.py").string());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto file = root() / ("config-" + std::to_string(i) + ".toml");
            write_whole(file, texts[i]);
            command += " " + shell_quote(file.string());
        }
        // Merging stderr into the output puts a Python traceback into the failure message below.
        auto [output, status] = run_command(command + " 2>&1");
        // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
        // function that returns one. The caller's check of the line count stops the test instead.
        EXPECT_EQ(status, 0) << output;
        std::vector<std::string> lines;
        std::size_t at = 0;
        // Stopping at the end of the output means a final line break adds no empty line: "a\nb\n"
        // gives "a" and "b".
        while (at < output.size()) {
            auto end = output.find('\n', at);
            // Without a closing line break `end` is npos; the count is then far too large and
            // substr cuts it to what is left.
            lines.push_back(output.substr(at, end - at));
            at = end == std::string::npos ? output.size() : end + 1;
        }
        return lines;
    }
};

}

// Works in two passes. The first compares exact text, which covers comments, spacing and line
// breaks that a parser drops. The second compares parsed documents, which catches an expected text
// that is itself wrong TOML or loses a foreign key.
TEST_F(CodexSplice, ChangesOnlyTheEntry)
{
    struct Case {
        char const* name;
        std::string input;
        std::string expected;
        // Entry keys other than command and args that must survive, as tomllib prints them.
        std::string kept_keys;
        // Rows with four values get the common path. Only the Windows row gives its own, to bring
        // backslashes into play.
        std::string executable = exe;
    };
    // The entry keeps the form it already has: header table, inline table or dotted keys. An
    // existing command or args value changes in place and its trailing comment stays, while url,
    // bearer_token_env_var, http_headers and env_http_headers go together with their lines. In the
    // row with other servers, the url line and its "# old" vanish, env stays, and the two new
    // lines follow env, ahead of the blank line. An entry that is a string or an array of tables
    // is dropped and written anew.
    Case const cases[] = {
        { "missing file", "", new_table, "{}" },
        { "comment only", "# hi\n", "# hi\n\n" + new_table, "{}" },
        { "no final line break", "model = \"o3\"", "model = \"o3\"\n\n" + new_table, "{}" },
        { "commented file with other servers",
            "# Codex settings\nmodel = \"o3\" # fast\n\n[mcp_servers.other]\ncommand = \"other\" # theirs\n\n"
            "[mcp_servers.tarnwick-ossel]\nurl = \"http://x\" # old\nenv = { A = \"1\" }\n\n# profiles below\n[profiles.p]\nx = 1\n",
            "# Codex settings\nmodel = \"o3\" # fast\n\n[mcp_servers.other]\ncommand = \"other\" # theirs\n\n"
            "[mcp_servers.tarnwick-ossel]\nenv = { A = \"1\" }\n" + entry_lines + "\n# profiles below\n[profiles.p]\nx = 1\n",
            R"({"env": {"A": "1"}})" },
        { "values replaced in place",
            "[mcp_servers.tarnwick-ossel]\nargs = [ \"x\" ] # keep\ncommand = 'old'\nenabled = true\n",
            "[mcp_servers.tarnwick-ossel]\nargs = [\"mcp\"] # keep\ncommand = \"/opt/ossel/tarnwick-ossel\"\nenabled = true\n",
            R"({"enabled": true})" },
        { "implicit mcp_servers gets no header",
            "[mcp_servers.other]\ncommand = \"o\"\n\n[profiles.p]\nx = 1\n",
            "[mcp_servers.other]\ncommand = \"o\"\n\n" + new_table + "\n[profiles.p]\nx = 1\n", "{}" },
        { "after the servers, before the next header",
            "[mcp_servers]\n\n[mcp_servers.other]\ncommand = \"o\"\n[profiles.p]\nx = 1\n",
            "[mcp_servers]\n\n[mcp_servers.other]\ncommand = \"o\"\n\n" + new_table + "\n[profiles.p]\nx = 1\n", "{}" },
        { "inline mcp_servers", "mcp_servers = { other = { command = \"o\" } } # c\n",
            "mcp_servers = { other = { command = \"o\" }, tarnwick-ossel = " + inline_entry + " } # c\n", "{}" },
        { "empty inline mcp_servers", "mcp_servers = {}\n", "mcp_servers = { tarnwick-ossel = " + inline_entry + " }\n", "{}" },
        { "inline entry", "[mcp_servers]\ntarnwick-ossel = { url = \"u\", command = \"old\", env = { A = \"1\" } } # c\n",
            "[mcp_servers]\ntarnwick-ossel = { command = \"/opt/ossel/tarnwick-ossel\", env = { A = \"1\" }, args = [\"mcp\"] } # c\n",
            R"({"env": {"A": "1"}})" },
        { "inline entry with dotted keys", "[mcp_servers]\ntarnwick-ossel = { http_headers.X = \"1\", env.A = \"2\" }\n",
            "[mcp_servers]\ntarnwick-ossel = { env.A = \"2\", command = \"/opt/ossel/tarnwick-ossel\", args = [\"mcp\"] }\n",
            R"({"env": {"A": "2"}})" },
        { "dotted entry in the servers table",
            "[mcp_servers]\ntarnwick-ossel.url = \"u\"\n  tarnwick-ossel.env.A = \"1\"\nother.command = \"o\"\n",
            "[mcp_servers]\n  tarnwick-ossel.env.A = \"1\"\ntarnwick-ossel.command = \"/opt/ossel/tarnwick-ossel\"\n"
            "tarnwick-ossel.args = [\"mcp\"]\nother.command = \"o\"\n",
            R"({"env": {"A": "1"}})" },
        { "dotted entry at the top level", "mcp_servers.tarnwick-ossel.command = \"old\"\nmodel = \"o3\"\n",
            "mcp_servers.tarnwick-ossel.command = \"/opt/ossel/tarnwick-ossel\"\nmcp_servers.tarnwick-ossel.args = [\"mcp\"]\nmodel = \"o3\"\n",
            "{}" },
        { "dotted entry inside inline servers", "mcp_servers = { tarnwick-ossel.command = \"old\", other.command = \"o\" }\n",
            "mcp_servers = { tarnwick-ossel.command = \"/opt/ossel/tarnwick-ossel\", tarnwick-ossel.args = [\"mcp\"], other.command = \"o\" }\n",
            "{}" },
        { "string entry becomes a table", "[mcp_servers]\ntarnwick-ossel = \"old\"\nother = { command = \"o\" }\n\n[x]\ny = 1\n",
            "[mcp_servers]\nother = { command = \"o\" }\n\n" + new_table + "\n[x]\ny = 1\n", "{}" },
        { "servers made by dotted keys get a sub-table at the end", "mcp_servers.other.command = \"x\"\n\n[profile]\na = 1\n",
            "mcp_servers.other.command = \"x\"\n\n[profile]\na = 1\n\n" + new_table, "{}" },
        { "an array of tables entry is replaced", "model = \"o3\"\n[[mcp_servers.tarnwick-ossel]]\ncommand = \"a\"\n",
            "model = \"o3\"\n\n" + new_table, "{}" },
        { "string entry in inline servers", "mcp_servers = { tarnwick-ossel = \"x\" }\n",
            "mcp_servers = { tarnwick-ossel = " + inline_entry + " }\n", "{}" },
        { "entry made only by a deeper header", "[mcp_servers.tarnwick-ossel.env]\nA = \"1\"\n",
            new_table + "\n[mcp_servers.tarnwick-ossel.env]\nA = \"1\"\n", R"({"env": {"A": "1"}})" },
        { "removed sub-table headers", "[mcp_servers.tarnwick-ossel]\ncommand = \"old\"\n\n[mcp_servers.tarnwick-ossel.http_headers]\n"
            "X = \"y\"\n\n[mcp_servers.tarnwick-ossel.env]\nA = \"1\"\n",
            "[mcp_servers.tarnwick-ossel]\n" + entry_lines + "\n\n[mcp_servers.tarnwick-ossel.env]\nA = \"1\"\n", R"({"env": {"A": "1"}})" },
        { "all four keys removed", "[mcp_servers.tarnwick-ossel]\nurl = \"u\"\nbearer_token_env_var = \"T\"\n"
            "http_headers = { a = \"b\" }\nenv_http_headers = { c = \"D\" }\nstartup_timeout_sec = 20\n",
            "[mcp_servers.tarnwick-ossel]\nstartup_timeout_sec = 20\n" + entry_lines, R"({"startup_timeout_sec": 20})" },
        { "line breaks of the file are kept", "model = \"o3\"\r\n",
            "model = \"o3\"\r\n\r\n[mcp_servers.tarnwick-ossel]\r\ncommand = \"/opt/ossel/tarnwick-ossel\"\r\nargs = [\"mcp\"]\r\n", "{}" },
        { "multi-byte text before the value",
            "[mcp_servers.tarnwick-ossel]\nenv = { NAME = \"Zo\xC3\xAB \xE2\x98\x83\" }\ncommand = \"\xC3\xB6\"  # \xE2\x98\x83\n",
            "[mcp_servers.tarnwick-ossel]\nenv = { NAME = \"Zo\xC3\xAB \xE2\x98\x83\" }\ncommand = \"/opt/ossel/tarnwick-ossel\"  # \xE2\x98\x83\n"
            "args = [\"mcp\"]\n",
            "{\"env\": {\"NAME\": \"Zo\\u00eb \\u2603\"}}" },
        { "a Windows path is escaped", "", "[mcp_servers.tarnwick-ossel]\ncommand = \"C:\\\\Program Files\\\\Ossel\\\\tarnwick-ossel.exe\"\nargs = [\"mcp\"]\n",
            "{}", "C:\\Program Files\\Ossel\\tarnwick-ossel.exe" },
    };
    // Input and result alternate, so case i has its input at 2i and its result at 2i + 1.
    std::vector<std::string> texts;
    for (auto const& c : cases) {
        auto result = codex_config_text(c.input, c.executable);
        // Stops the whole test, since leaving out one case would shift the positions of all later
        // ones in `texts`.
        ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().message;
        EXPECT_EQ(result.value(), c.expected) << c.name;
        texts.push_back(c.input);
        texts.push_back(result.value());
    }

    auto lines = judged(texts);
    // Must come before the slicing below, which would run past the end if Python had failed and
    // printed too little.
    ASSERT_EQ(lines.size(), texts.size() * 3);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto const& c = cases[i];
        // Two texts of three lines make six lines for each case. For i = 2 the input's lines are
        // 12 to 14 and the result's are 15 to 17.
        std::vector<std::string> before(lines.begin() + static_cast<std::ptrdiff_t>(6 * i), lines.begin() + static_cast<std::ptrdiff_t>(6 * i + 3));
        std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(6 * i + 3), lines.begin() + static_cast<std::ptrdiff_t>(6 * i + 6));
        // Rebuilds the path as json.dumps prints it. Escaping backslash and quote is enough
        // because the paths in the table are plain ASCII without control characters: C:\Program
        // Files becomes C:\\Program Files.
        std::string command_json;
        for (char ch : c.executable) {
            if (ch == '\\' || ch == '"')
                command_json += '\\';
            command_json += ch;
        }
        // The space after the comma is json.dumps's default list separator.
        EXPECT_EQ(after[0], "[\"" + command_json + "\", [\"mcp\"]]") << c.name;
        EXPECT_EQ(after[1], c.kept_keys) << c.name;
        // The judge also drops mcp_servers once it is empty, so an empty input and a result
        // holding nothing but the new entry both leave {}.
        EXPECT_EQ(after[2], before[2]) << c.name << ": the rest of the document changed";
    }
}

// Gives each bad text to both functions, so a damaged file can't be reported as merely missing its
// entry.
TEST(CodexSpliceFailures, LeaveReasons)
{
    struct Case {
        char const* name;
        std::string input;
        std::string reason_start;
    };
    // The two "it isn't TOML (" rows end at the parenthesis because the parser's own detail
    // follows it. "[a]" twice is well formed line by line, but TOML forbids defining a table a
    // second time.
    Case const cases[] = {
        { "servers as a string", "mcp_servers = \"x\"\n", "its mcp_servers isn't a table" },
        { "servers as an array of tables", "[[mcp_servers]]\nname = \"a\"\n", "its mcp_servers isn't a table" },
        { "servers as an array", "mcp_servers = []\n", "its mcp_servers isn't a table" },
        { "not TOML", "model = \n", "it isn't TOML (" },
        { "redefined table", "[a]\n[a]\n", "it isn't TOML (" },
    };
    for (auto const& c : cases) {
        auto result = codex_config_text(c.input, exe);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(result.error().message.starts_with(c.reason_start)) << c.name << ": " << result.error().message;
        auto link = codex_link(c.input, exe);
        ASSERT_FALSE(link.ok()) << c.name;
        // Compares the whole error, so the detail behind the tested prefix must agree as well.
        EXPECT_EQ(link.error(), result.error()) << c.name;
    }
}

// Linked needs a command equal to the given path, ignoring ASCII case, and args of exactly
// ["mcp"], where case does count.
TEST(CodexLink, JudgesTheEntry)
{
    struct Case {
        char const* name;
        std::string input;
        AgentLink expected;
    };
    // Missing is kept for texts without the entry. An entry that is there but doesn't match is
    // Elsewhere, even when it has no command or is a plain string.
    Case const cases[] = {
        { "empty file", "", AgentLink::Missing },
        { "servers without the entry", "[mcp_servers.other]\ncommand = \"x\"\n", AgentLink::Missing },
        { "linked", "[mcp_servers.tarnwick-ossel]\ncommand = \"/opt/ossel/tarnwick-ossel\"\nargs = [\"mcp\"]\n", AgentLink::Linked },
        { "ASCII case differs", "[mcp_servers.tarnwick-ossel]\ncommand = \"/OPT/Ossel/tarnwick-OSSEL\"\nargs = [\"mcp\"]\n",
            AgentLink::Linked },
        { "inline entry", "mcp_servers = { tarnwick-ossel = { command = \"/opt/ossel/tarnwick-ossel\", args = [\"mcp\"] } }\n",
            AgentLink::Linked },
        { "other program", "[mcp_servers.tarnwick-ossel]\ncommand = \"/usr/bin/other\"\nargs = [\"mcp\"]\n", AgentLink::Elsewhere },
        { "extra argument", "[mcp_servers.tarnwick-ossel]\ncommand = \"/opt/ossel/tarnwick-ossel\"\nargs = [\"mcp\", \"x\"]\n",
            AgentLink::Elsewhere },
        { "upper-case argument", "[mcp_servers.tarnwick-ossel]\ncommand = \"/opt/ossel/tarnwick-ossel\"\nargs = [\"MCP\"]\n",
            AgentLink::Elsewhere },
        { "no command", "[mcp_servers.tarnwick-ossel]\nargs = [\"mcp\"]\n", AgentLink::Elsewhere },
        { "entry is a string", "[mcp_servers]\ntarnwick-ossel = \"x\"\n", AgentLink::Elsewhere },
    };
    for (auto const& c : cases) {
        auto link = codex_link(c.input, exe);
        ASSERT_TRUE(link.ok()) << c.name << ": " << link.error().message;
        EXPECT_EQ(link.value(), c.expected) << c.name;
    }
}

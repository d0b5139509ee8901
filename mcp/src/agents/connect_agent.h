#pragma once

// Adds or updates the application's `tarnwick-ossel` server entry in one
// agent's configuration file. The file is written only once its whole new
// text is built, through a single atomic replace; everything outside the
// entry keeps its text.

#include "agents/agent_setup.h"
#include "agents/raw_object.h"
#include "error/text_error.h"
#include "util/expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// A sentence for the person, opening with the agent's display name.
using ConnectError = TextError;

enum class EntryType {
    // Claude Code's entries say "type": "stdio".
    Stdio,
    // Claude Desktop's carry no "type".
    Omitted,
};

// `servers` (nullptr when the file has none) with its `tarnwick-ossel`
// member set at its old place or appended: the old entry's members kept,
// except "type", "url", "headers", "headersHelper", "oauth" and
// "transport", with "command", "args" (and "type") set; written
// pretty-printed, keys sorted at every level, indented for nesting `depth`.
[[nodiscard]] RawObject server_entry(RawObject const* servers, int depth, std::string_view executable, EntryType type);

// The new text of a Claude Code or Claude Desktop file (std::nullopt when
// there is none yet), or the reason it was left alone.
[[nodiscard]] Expected<std::string, Reason> json_config_text(AgentApp agent, std::optional<std::string> const& text,
    std::string_view executable);

// Writes the entry and answers the agent's status read back from the file.
// A configuration path that is a chain of links is replaced at its final
// target, the links kept. Failures: "<Agent>'s settings can't be found:
// this computer has no home folder", "<Agent>'s settings at <path> were
// left alone: <reason>", "<Agent>'s settings couldn't be saved at <path>:
// <system message>"; the file is then unchanged.
[[nodiscard]] Expected<AgentSetup, ConnectError> connect_agent(AgentFolders const& folders, AgentApp agent,
    std::string_view executable);

}

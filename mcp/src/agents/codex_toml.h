#pragma once

// Codex keeps its settings in `config.toml`, a file people edit by hand.
// The entry is read with toml++ and written by splicing text at the source
// positions toml++ reports, so comments, order and layout outside the entry
// stay byte for byte (no packaged TOML writer keeps a file's formatting).

#include "agents/agent_setup.h"
#include "agents/reason.h"
#include "util/expected.h"

#include <string>
#include <string_view>

namespace tarnwick::mcp {

// How `mcp_servers.tarnwick-ossel` stands in the text (the empty text for a
// missing file). Errors: "it isn't TOML (<reader message>)" and
// "its mcp_servers isn't a table".
[[nodiscard]] Expected<AgentLink, Reason> codex_link(std::string_view text, std::string_view executable);

// The text with the entry set to start `executable` with the argument
// `mcp`: "url", "bearer_token_env_var", "http_headers" and
// "env_http_headers" removed, "command" and "args" set in place or added
// after the entry's other keys, every other key kept. A missing
// `mcp_servers` gets no header of its own; a missing entry becomes a
// standard table (an inline one inside an inline `mcp_servers`). The
// result is parsed again before it is given. Errors are the reasons of
// `codex_link` and "the edited text wasn't valid TOML (<reader message>)".
[[nodiscard]] Expected<std::string, Reason> codex_config_text(std::string_view text, std::string_view executable);

// A TOML basic string for `text` (quotes, backslashes and control
// characters escaped).
[[nodiscard]] std::string toml_string(std::string_view text);

}

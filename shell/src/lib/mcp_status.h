#pragma once

// The state of the MCP endpoint as the window shows it.

#include <optional>
#include <string>

namespace tarnwick::shell {

struct McpStatus {
    // The endpoint serves and mcp.json is written.
    bool listening { false };
    // "http://127.0.0.1:<port>/mcp"
    std::optional<std::string> url;
    std::optional<std::string> token;
    // The running program's path, invalid UTF-8 replaced by U+FFFD.
    std::optional<std::string> executable;
    // Why the endpoint does not serve.
    std::optional<std::string> error;

    friend bool operator==(McpStatus const&, McpStatus const&) = default;
};

// Compact JSON in field order; an absent field has no key, so the status
// before the endpoint reports is {"listening":false}.
[[nodiscard]] std::string mcp_status_json(McpStatus const& status);

}

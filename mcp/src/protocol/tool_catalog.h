#pragma once

// The seam between the JSON-RPC layer and the agent tools: `tools/list`
// answers `list()`, `tools/call` answers `call_text()`. The tools implement it.

#include "json/json.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

class AppBridge;

class ToolCatalog {
public:
    virtual ~ToolCatalog() = default;

    // One object per tool (`name`, `title`, `description`, `inputSchema`,
    // `annotations`) in catalogue order; the same list on every call.
    [[nodiscard]] virtual json::Array list() const = 0;

    // Runs the tool on the calling thread and answers the compact JSON text
    // of the `tools/call` result object (`content`, `isError`, maybe
    // `structuredContent`), what the endpoint sends. A tool's failure and
    // an unknown name come back as a result with `isError` true. A failure
    // a tool does not catch propagates as an exception; the endpoint
    // answers it.
    [[nodiscard]] virtual std::string call_text(AppBridge& bridge, std::string_view name, json::Value const& arguments) const = 0;
};

// The catalogue without tools: every call is the unknown-tool result.
std::shared_ptr<ToolCatalog const> empty_tool_catalog();

// The `tools/call` result that reports `message` as the tool's failure.
json::Value tool_error_result(std::string_view message);

}

#pragma once

// The agent tools as the MCP endpoint sees them: the catalogue that
// `tools/list` answers and `call_tool_text`, which runs one tool for
// `tools/call`.

#include "json/json.h"
#include "protocol/tool_catalog.h"
#include "tools/tool.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// Every tool, in catalogue order.
[[nodiscard]] std::span<ToolEntry const* const> tool_table();

// The tool with exactly this name (letter case counts, nothing trimmed).
[[nodiscard]] ToolEntry const* find_tool(std::string_view name);

// The catalogue entries, built anew on every call; the same on every call.
[[nodiscard]] json::Array list_tools();

// Runs one tool and answers the compact JSON text of its `tools/call`
// result, what the endpoint sends; never fails. An unknown name is a tool
// error; a gated tool while no project is open is the open-project
// refusal, before any argument is read. Arguments that are not an object
// reach the tool as an empty object. The project handle is held until the
// tool ends, even if another folder is opened meanwhile.
[[nodiscard]] std::string call_tool_text(std::string_view name, json::Value const& arguments, AppBridge& bridge);

// The same result read back as a value, for callers that look into it.
[[nodiscard]] json::Value call_tool(std::string_view name, json::Value const& arguments, AppBridge& bridge);

// The catalogue to hand to the MCP endpoint.
[[nodiscard]] std::shared_ptr<ToolCatalog const> agent_tools();

}

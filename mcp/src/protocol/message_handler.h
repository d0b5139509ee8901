#pragma once

// One JSON-RPC 2.0 message in, at most one reply out. Stateless: there are
// no sessions, `initialize` is optional, and every message stands alone,
// so the endpoint may call this from many workers at once.

#include "json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

class AppBridge;
class ToolCatalog;

namespace rpc_code {
inline constexpr std::int64_t parse_error = -32700;
inline constexpr std::int64_t invalid_request = -32600;
inline constexpr std::int64_t method_not_found = -32601;
inline constexpr std::int64_t invalid_params = -32602;
inline constexpr std::int64_t application_error = -32000;
}

// Answers the compact JSON text of the reply to `message`, or nothing for
// non-objects, the empty object, notifications, the client's own responses
// and messages with neither a text `method` nor an `id`. Bad requests
// become error replies; a tool's result is ToolCatalog::call_text's text.
// Only an exception escaping a tool leaves this function.
[[nodiscard]] std::optional<std::string> handle_message_text(json::Value const& message, AppBridge& bridge, ToolCatalog const& tools);

// {"error":{"code","message"},"id","jsonrpc":"2.0"}, keys in ascending order.
[[nodiscard]] json::Value rpc_error(json::Value id, std::int64_t code, std::string_view message);

// {"id","jsonrpc":"2.0","result"}, keys in ascending order.
[[nodiscard]] json::Value rpc_result(json::Value id, json::Value result);

}

#pragma once

// Request to response for the endpoint's one route, `/mcp`, without any
// network code. The session splits a POST in two (`prepare_mcp_post` on
// the I/O thread, `handle_body_text` on the blocking pool, then
// `answer_mcp_post`); `handle_mcp_post` runs the three in a row.

#include "json/json.h"
#include "server/http_message.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace tarnwick::mcp {

class AppBridge;
class ToolCatalog;

inline constexpr std::size_t max_body_bytes = 2 * 1024 * 1024;

// Shared read-only by every request once the listener is bound.
struct ServerState {
    std::string token;
    std::shared_ptr<AppBridge> bridge;
    std::shared_ptr<ToolCatalog const> tools;
    // The port actually bound; the Host check asks for it.
    std::uint16_t port { 0 };
};

// Without a value: that status, empty body, no headers. With one: the
// value as compact JSON under content-type application/json.
[[nodiscard]] HttpResponse json_response(unsigned status, std::optional<json::Value> const& value);

// The compact JSON text of the reply: a batch (array) yields the array of
// its elements' replies, or nothing when no element has one; anything else
// goes through handle_message_text once. Exceptions escaping a tool
// propagate.
[[nodiscard]] std::optional<std::string> handle_body_text(json::Value const& body, AppBridge& bridge, ToolCatalog const& tools);

// Whether answering `body` may run a tool, and so may block for long. Only
// such bodies go to the blocking pool; ping, initialize and tools/list are
// answered at once where the request was read, which spares a thread hop.
[[nodiscard]] bool may_run_tool(json::Value const& body);

// Either the final response (a refusal, or the parse error), or the parsed
// body to hand to the blocking pool.
using PreparedPost = std::variant<HttpResponse, json::Value>;
[[nodiscard]] PreparedPost prepare_mcp_post(ServerState const& state, HttpRequest const& request);

// The response for what the blocking job produced from `body`; `Escaped`
// tells that the job broke off with an exception. That answer carries the
// request's id when the body is one request, so the client can match it to
// its call instead of waiting for an answer that never comes.
enum class JobOutcome {
    Finished,
    Escaped,
};
[[nodiscard]] HttpResponse answer_mcp_post(json::Value const& body, std::optional<std::string> reply, JobOutcome outcome);

[[nodiscard]] HttpResponse handle_mcp_post(ServerState const& state, HttpRequest const& request);
// GET, HEAD and DELETE: the checks' refusal, or 405 with an empty body.
[[nodiscard]] HttpResponse handle_mcp_other(ServerState const& state, HttpRequest const& request);

// What the router does before any handler: 404 off `/mcp`, 405 with Allow
// for methods the route does not have, nothing when a handler should run.
[[nodiscard]] std::optional<HttpResponse> route_request(HttpRequest const& request);

// The plain-text answers of the HTTP layer for bodies it cannot take.
[[nodiscard]] HttpResponse body_too_large_response();
[[nodiscard]] HttpResponse bad_request_response();

// Routes and answers a request whose body was read whole (tests and the
// single-threaded path; the session splits POSTs across the pools).
[[nodiscard]] HttpResponse handle_request(ServerState const& state, HttpRequest const& request);

}

#pragma once

// The loopback MCP endpoint: HTTP/1.1 on 127.0.0.1, one route `/mcp`,
// plain JSON answers, no sessions. Requests are parsed and checked on the
// I/O threads; the JSON-RPC work of each POST runs on a separate blocking
// pool so a long tool call never stalls other connections.

#include "error/text_error.h"
#include "server/http_message.h"
#include "util/expected.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

class AppBridge;
class ToolCatalog;
struct ServerState;

inline constexpr std::uint16_t default_mcp_port = 47130;

struct ServerConfig {
    // Every request must carry it as "Bearer <token>"; never empty.
    std::string token;
    std::shared_ptr<AppBridge> bridge;
    // Null means the catalogue without tools.
    std::shared_ptr<ToolCatalog const> tools;
    // When taken, any free port is used instead; 0 asks for any free port.
    std::uint16_t port { default_mcp_port };
};

using ServerError = TextError;

// The running endpoint. Destroying it (or calling `shutdown`) stops
// accepting, lets the requests in flight finish, and joins every thread.
class McpServer {
public:
    McpServer(McpServer&&) noexcept;
    McpServer& operator=(McpServer&&) noexcept;
    McpServer(McpServer const&) = delete;
    McpServer& operator=(McpServer const&) = delete;
    ~McpServer();

    // "http://127.0.0.1:<port>/mcp"
    std::string const& url() const { return m_url; }
    std::uint16_t port() const { return m_port; }

    // Idempotent; blocks until every request in flight has been answered.
    void shutdown();

    struct Runtime;

private:
    friend Expected<McpServer, ServerError> run_mcp_server(ServerConfig config);
    McpServer(std::unique_ptr<Runtime>, std::uint16_t port);

    std::unique_ptr<Runtime> m_runtime;
    std::string m_url;
    std::uint16_t m_port { 0 };
};

// Binds and starts serving, then returns at once. Fails with the system's
// text when neither the asked port nor (after "address in use") a free one
// can be bound.
[[nodiscard]] Expected<McpServer, ServerError> run_mcp_server(ServerConfig config);

// The answer the first request in `bytes` gets, read with the sessions'
// parser and limits and answered on the calling thread (for tests and
// fuzzing); none while the bytes do not yet hold a whole request.
[[nodiscard]] std::optional<HttpResponse> answer_request_bytes(ServerState const& state, std::string_view bytes);

}

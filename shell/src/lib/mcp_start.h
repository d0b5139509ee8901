#pragma once

// Starting the MCP endpoint once the application is set up: the bearer
// token in mcp-token, the endpoint on the loopback address (port 47130, or
// any free one when that is taken), mcp.json for the stdio relay, and the
// outcome as the MCP status ("mcp-status").
//
// mcp-token and mcp.json hold the bearer token: both are replaced through
// a private temporary file renamed over them (mode 0600, new folders
// 0700), so a crash while writing cannot leave an empty token that would
// force a new one on agents set up by hand, and an mcp-token found readable
// by others is made private.

#include "lib/mcp_status.h"
#include "lib/shell_error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace tarnwick::mcp {
class McpServer;
}

namespace tarnwick::shell {

class Host;

inline constexpr std::uint16_t mcp_port = 47130;

// The endpoint, kept serving by whoever holds it: the application until it
// ends, a test until its end. Dropping the last holder stops the server.
class McpEndpoint {
public:
    McpEndpoint();
    McpEndpoint(McpEndpoint const&) = delete;
    McpEndpoint& operator=(McpEndpoint const&) = delete;
    ~McpEndpoint();

    void keep(mcp::McpServer server);
    // Stops the server now, waiting for the requests in flight.
    void stop();

private:
    std::unique_ptr<mcp::McpServer> m_server;
};

// The token: mcp-token's text trimmed of white space when it holds at least
// 32 bytes (then made private if it was not, and otherwise left as it is);
// else a new token of 64 lower-case hexadecimal digits (two random
// version-4 UUIDs) written to mcp-token. Fails with the write's error.
[[nodiscard]] ShellResult<std::string> settle_mcp_token(std::filesystem::path const& config_folder);

// Stores the status in Host and announces it with "mcp-status".
void set_mcp_status(Host& host, McpStatus status);

// The whole start, on the calling thread: settles the token, starts the
// endpoint with a ShellBridge over `host` and the agent tools, writes
// mcp.json and reports the status. On success `endpoint` keeps the server.
// Every failure is reported as a status with its error; nothing retries.
void start_mcp_server(std::shared_ptr<Host> const& host, McpEndpoint& endpoint, std::uint16_t port = mcp_port);

// The same as a task on Host's runtime, returning at once. The answer keeps
// the server once the task has started it.
[[nodiscard]] std::shared_ptr<McpEndpoint> spawn_mcp_server(std::shared_ptr<Host> host, std::uint16_t port = mcp_port);

}

#include "lib/mcp_start.h"

#include "config/config_files.h"
#include "config/endpoint_file.h"
#include "json/json.h"
#include "lib/events.h"
#include "lib/host.h"
#include "lib/own_executable.h"
#include "lib/runtime.h"
#include "lib/shell_bridge.h"
#include "server/mcp_server.h"
#include "tools/catalog.h"
#include "util/white_space.h"

#include "file_io.h"
#include "private_files.h"
#include "random.h"
#include "util/utf8.h"

#include <boost/asio/detached.hpp>

namespace tarnwick::shell {

namespace {

// 31 bytes is too short; a token found that long or longer is kept as it is.
constexpr std::size_t shortest_token = 32;

std::optional<std::string> executable_text()
{
    auto path = own_executable_path();
    if (!path.ok())
        return std::nullopt;
    return std::move(path.value());
}

}

McpEndpoint::McpEndpoint() = default;
McpEndpoint::~McpEndpoint() = default;

void McpEndpoint::keep(mcp::McpServer server)
{
    m_server = std::make_unique<mcp::McpServer>(std::move(server));
}

void McpEndpoint::stop()
{
    m_server.reset();
}

ShellResult<std::string> settle_mcp_token(std::filesystem::path const& config_folder)
{
    auto const path = config_folder / "mcp-token";
    auto text = platform::read_file(path.string());
    if (text.ok() && utf8::lossy(text.value()) == text.value()) {
        auto trimmed = trim_white_space(text.value());
        if (trimmed.size() >= shortest_token) {
            // A token written before it was kept private; a link there is
            // the person's own arrangement and is left alone.
            (void)platform::restrict_to_owner(path.string());
            return std::string(trimmed);
        }
    }
    std::string token = platform::random_uuid_hex() + platform::random_uuid_hex();
    auto written = config::write_file_atomic(path, token, config::FileAccess::Private);
    if (!written.ok())
        return ShellError { written.error().message };
    return token;
}

void set_mcp_status(Host& host, McpStatus status)
{
    host.store_mcp_status(status);
    emit_mcp_status(host.window(), status);
}

void start_mcp_server(std::shared_ptr<Host> const& host, McpEndpoint& endpoint, std::uint16_t port)
{
    auto const executable = executable_text();
    auto failed = [&](std::string message) {
        set_mcp_status(*host, McpStatus { false, std::nullopt, std::nullopt, executable, std::move(message) });
    };

    auto token = settle_mcp_token(host->config_folder());
    if (!token.ok())
        return failed(std::move(token.error().message));

    auto bridge = std::make_shared<ShellBridge>(host);
    auto server = mcp::run_mcp_server({ token.value(), bridge, mcp::agent_tools(), port });
    if (!server.ok())
        return failed(std::move(server.error().message));

    config::Endpoint const written { server.value().url(), token.value() };
    if (auto saved = config::write_endpoint_file(host->config_folder(), written); !saved.ok())
        return failed(std::move(saved.error().message));

    endpoint.keep(std::move(server.value()));
    set_mcp_status(*host, McpStatus { true, written.url, written.token, executable, std::nullopt });
}

std::shared_ptr<McpEndpoint> spawn_mcp_server(std::shared_ptr<Host> host, std::uint16_t port)
{
    auto endpoint = std::make_shared<McpEndpoint>();
    auto& runtime = host->runtime();
    auto task = [](std::shared_ptr<Host> host, std::shared_ptr<McpEndpoint> endpoint,
                    std::uint16_t port) -> boost::asio::awaitable<void> {
        start_mcp_server(host, *endpoint, port);
        co_return;
    };
    runtime.spawn(task(std::move(host), endpoint, port), boost::asio::detached);
    return endpoint;
}

}

// Arbitrary bytes on the `mcp` relay's standard input, as an agent's
// client writes them: lines through the relay's reader to an endpoint
// answered in process (the real request handling, through the endpoint
// file the app writes). Every line the relay prints must be one JSON-RPC
// reply, the answer to a request of the input when it names an id; the
// relay may stop only on input that is not UTF-8.

#include "config/endpoint_file.h"
#include "json/json.h"
#include "relay/http_poster.h"
#include "relay/relay.h"
#include "server/mcp_handler.h"
#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"
#include "test_support/temp_folder.h"
#include "util/utf8.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

constexpr std::string_view token = "6d1f0b8e4a2c7e9f1d3b5a7c9e0f2a4b";
constexpr std::uint16_t port = 47130;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Posts to the endpoint's request handling as a session would hand it a
// request read from the network.
class InProcessPoster final : public mcp::HttpPoster {
public:
    Expected<mcp::PostAnswer, mcp::PostFailure> post(std::string const& url, std::string const& given_token, std::string_view body) override
    {
        require(url == "http://127.0.0.1:47130/mcp");
        mcp::HttpRequest request;
        request.method = "POST";
        request.target = "/mcp";
        request.headers = { { "Host", "127.0.0.1:47130" }, { "Authorization", "Bearer " + given_token },
            { "Content-Type", "application/json" } };
        request.body = std::string(body);
        auto response = mcp::handle_request(m_state, request);
        return mcp::PostAnswer { static_cast<long>(response.status), std::move(response.body) };
    }

private:
    mcp::ServerState m_state { std::string(token), std::make_shared<testing::StubBridge>(),
        std::make_shared<testing::ScriptedCatalog>(), port };
};

struct Sandbox {
    tarnwick::testing::TempFolder folder;
    std::filesystem::path config { folder.path() };
    InProcessPoster poster;

    Sandbox()
    {
        require(config::write_endpoint_file(config, { "http://127.0.0.1:47130/mcp", std::string(token) }).ok());
    }
};

// The whole of what a read end holds once its writer is closed.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        auto const got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Sandbox box;
    // A pipe holds 64 KiB; the input is written whole before the relay reads.
    if (size > 60000)
        return 0;
    int input[2];
    int output[2];
    require(::pipe2(input, O_CLOEXEC) == 0 && ::pipe2(output, O_CLOEXEC) == 0);
    require(::fcntl(output[1], F_SETPIPE_SZ, 1 << 20) > 0);
    require(::write(input[1], data, size) == static_cast<ssize_t>(size));
    ::close(input[1]);

    auto relayed = mcp::run_relay(input[0], output[1], box.config, box.poster);
    ::close(input[0]);
    ::close(output[1]);
    std::string const printed = drain(output[0]);
    ::close(output[0]);

    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    if (!relayed.ok()) {
        require(!relayed.error().message.empty());
        require(!utf8::is_valid(bytes));
    }
    require(printed.empty() || printed.back() == '\n');
    std::size_t at = 0;
    while (at < printed.size()) {
        auto const end = printed.find('\n', at);
        auto reply = json::parse(std::string_view(printed).substr(at, end - at));
        require(reply.ok());
        require(reply.value().is_object() || reply.value().is_array());
        if (reply.value().is_object()) {
            auto const* version = reply.value().find("jsonrpc");
            require(version && version->is_string() && version->as_string() == "2.0");
            require(reply.value().find("id") != nullptr);
        }
        at = end + 1;
    }
    return 0;
}

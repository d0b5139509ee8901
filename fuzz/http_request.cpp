// Feeds arbitrary bytes to the endpoint as one connection's request: the
// sessions' HTTP parser and limits, then routing, the Host, Origin and
// token checks and the JSON-RPC answer. Every answer must be one of the
// endpoint's statuses; no tool may run, and no 200 or 202 may be given,
// unless the request carried the token and named the endpoint's host; and
// a JSON body must be a JSON-RPC reply.

#include "json/json.h"
#include "server/mcp_handler.h"
#include "server/mcp_server.h"
#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

using namespace tarnwick;

constexpr std::string_view token = "3f8e2a7c1b9d4e6f8a2c5b7d9e1f3a5c";
constexpr std::uint16_t port = 47130;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool known_status(unsigned status)
{
    for (unsigned known : { 200u, 202u, 400u, 401u, 403u, 404u, 405u, 413u, 500u }) {
        if (status == known)
            return true;
    }
    return false;
}

struct Endpoint {
    std::shared_ptr<testing::ScriptedCatalog> tools = std::make_shared<testing::ScriptedCatalog>();
    mcp::ServerState state { std::string(token), std::make_shared<testing::StubBridge>(), tools, port };
};

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Endpoint endpoint;
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    int const calls_before = endpoint.tools->calls();
    std::optional<mcp::HttpResponse> answer;
    try {
        answer = mcp::answer_request_bytes(endpoint.state, bytes);
    } catch (std::runtime_error const&) {
        // The scripted tool that throws; the sessions answer that with a 500.
        require(bytes.find("explode") != std::string_view::npos);
        return 0;
    }
    bool const ran_tool = endpoint.tools->calls() != calls_before;
    if (!answer) {
        require(!ran_tool);
        return 0;
    }
    require(known_status(answer->status));
    bool const addressed = bytes.find("127.0.0.1:47130") != std::string_view::npos
        || bytes.find("localhost:47130") != std::string_view::npos;
    bool const authorised = addressed && bytes.find(token) != std::string_view::npos;
    if (ran_tool || answer->status == 200 || answer->status == 202)
        require(authorised);

    std::optional<std::string_view> content_type;
    for (auto const& header : answer->headers) {
        if (header.name == "content-type")
            content_type = header.value;
    }
    if (!answer->body.empty())
        require(content_type.has_value());
    if (content_type == "application/json") {
        auto reply = json::parse(answer->body);
        require(reply.ok());
        require(reply.value().is_object() || reply.value().is_array());
    }
    return 0;
}

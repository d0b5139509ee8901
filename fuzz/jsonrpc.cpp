// Hands arbitrary request bodies to the JSON-RPC layer the way the
// endpoint does (read in the generic form, then a message or a batch).
// Every reply must be one well-formed JSON-RPC 2.0 response to a request
// of the body, in the body's order, errors with a code and a text; no
// notification or response of the client may be answered; and a reply is
// the compact text, keys in order, of what it reads back as.

#include "json/json.h"
#include "server/mcp_handler.h"
#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarnwick;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A message that asks for a reply: an object with an id and either a text
// method or no method, result and error at all (a request gone wrong).
bool expects_reply(json::Value const& message)
{
    if (!message.is_object() || message.as_object().empty() || !message.find("id"))
        return false;
    auto const* method = message.find("method");
    if (method && method->is_string())
        return true;
    return !message.find("result") && !message.find("error");
}

void check_reply(json::Value const& reply, json::Value const& message)
{
    require(reply.is_object());
    auto const* version = reply.find("jsonrpc");
    require(version && version->is_string() && version->as_string() == "2.0");
    auto const* id = reply.find("id");
    require(id && *id == *message.find("id"));
    auto const* result = reply.find("result");
    auto const* error = reply.find("error");
    require((result == nullptr) != (error == nullptr));
    require(reply.as_object().size() == 3);
    if (error) {
        require(error->is_object());
        auto const* code = error->find("code");
        auto const* text = error->find("message");
        require(code && code->is_number());
        require(text && text->is_string() && !text->as_string().empty());
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static testing::StubBridge bridge;
    static testing::ScriptedCatalog tools;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto parsed = json::parse_canonical(text);
    if (!parsed.ok()) {
        require(!parsed.error().message.empty());
        return 0;
    }
    json::Value const& body = parsed.value();

    std::optional<std::string> reply_text;
    try {
        reply_text = mcp::handle_body_text(body, bridge, tools);
    } catch (std::runtime_error const&) {
        // Only the scripted tool that throws may break off; the endpoint
        // answers that itself.
        require(text.find("explode") != std::string_view::npos);
        return 0;
    }

    std::vector<json::Value const*> requests;
    if (body.is_array()) {
        for (auto const& element : body.as_array()) {
            if (expects_reply(element))
                requests.push_back(&element);
        }
    } else if (expects_reply(body)) {
        requests.push_back(&body);
    }

    if (requests.empty()) {
        require(!reply_text);
        return 0;
    }
    require(reply_text.has_value());
    auto const read = json::parse(*reply_text);
    require(read.ok());
    auto const* reply = &read.value();
    if (body.is_array()) {
        require(reply->is_array() && reply->as_array().size() == requests.size());
        for (std::size_t i = 0; i < requests.size(); ++i)
            check_reply(reply->as_array()[i], *requests[i]);
    } else {
        check_reply(*reply, body);
    }

    require(json::write(*reply) == *reply_text && *reply == reply->canonical());
    return 0;
}

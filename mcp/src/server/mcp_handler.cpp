#include "server/mcp_handler.h"

#include "protocol/message_handler.h"
#include "protocol/tool_catalog.h"
#include "server/request_checks.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace tarnwick::mcp {

namespace {

std::string_view path_of(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

HttpResponse plain_text(unsigned status, std::string_view text)
{
    HttpResponse response;
    response.status = status;
    response.headers.push_back({ "content-type", "text/plain; charset=utf-8" });
    response.body = text;
    return response;
}

}

HttpResponse json_response(unsigned status, std::optional<json::Value> const& value)
{
    HttpResponse response;
    response.status = status;
    if (!value)
        return response;
    response.headers.push_back({ "content-type", "application/json" });
    response.body = json::write(*value);
    return response;
}

std::optional<std::string> handle_body_text(json::Value const& body, AppBridge& bridge, ToolCatalog const& tools)
{
    if (!body.is_array())
        return handle_message_text(body, bridge, tools);
    std::string replies;
    for (auto const& element : body.as_array()) {
        auto reply = handle_message_text(element, bridge, tools);
        if (!reply)
            continue;
        replies += replies.empty() ? '[' : ',';
        replies += *reply;
    }
    if (replies.empty())
        return std::nullopt;
    replies += ']';
    return replies;
}

bool may_run_tool(json::Value const& body)
{
    auto const calls_tool = [](json::Value const& message) {
        if (!message.is_object())
            return false;
        auto const* method = message.find("method");
        return method && method->is_string() && method->as_string() == "tools/call";
    };
    if (!body.is_array())
        return calls_tool(body);
    auto const& elements = body.as_array();
    return std::any_of(elements.begin(), elements.end(), calls_tool);
}

PreparedPost prepare_mcp_post(ServerState const& state, HttpRequest const& request)
{
    if (auto refusal = check_request(request, { state.token, state.port }))
        return std::move(*refusal);
    // The generic form: of a repeated key the last counts, and everything
    // written back (ids included) comes out in ascending key order.
    auto parsed = json::parse_canonical(request.body);
    if (!parsed.ok())
        return json_response(400, rpc_error(json::Value(), rpc_code::parse_error, "the body is not JSON"));
    return std::move(parsed.value());
}

HttpResponse answer_mcp_post(json::Value const& body, std::optional<std::string> reply, JobOutcome outcome)
{
    if (outcome == JobOutcome::Escaped) {
        auto const* id = body.is_object() ? body.find("id") : nullptr;
        return error_response(500, "the tool failed unexpectedly", id ? *id : json::Value());
    }
    if (!reply)
        return json_response(202, std::nullopt);
    HttpResponse response;
    response.status = 200;
    response.headers.push_back({ "content-type", "application/json" });
    response.body = std::move(*reply);
    return response;
}

HttpResponse handle_mcp_post(ServerState const& state, HttpRequest const& request)
{
    auto prepared = prepare_mcp_post(state, request);
    if (auto* response = std::get_if<HttpResponse>(&prepared))
        return std::move(*response);
    auto const& body = std::get<json::Value>(prepared);
    try {
        return answer_mcp_post(body, handle_body_text(body, *state.bridge, *state.tools), JobOutcome::Finished);
    } catch (...) {
        return answer_mcp_post(body, std::optional<std::string>(), JobOutcome::Escaped);
    }
}

HttpResponse handle_mcp_other(ServerState const& state, HttpRequest const& request)
{
    if (auto refusal = check_request(request, { state.token, state.port }))
        return std::move(*refusal);
    return json_response(405, std::nullopt);
}

std::optional<HttpResponse> route_request(HttpRequest const& request)
{
    if (path_of(request.target) != "/mcp")
        return json_response(404, std::nullopt);
    auto const& method = request.method;
    if (method == "POST" || method == "GET" || method == "HEAD" || method == "DELETE")
        return std::nullopt;
    auto response = json_response(405, std::nullopt);
    response.headers.push_back({ "allow", "GET,HEAD,POST,DELETE" });
    return response;
}

HttpResponse body_too_large_response()
{
    return plain_text(413, "length limit exceeded");
}

HttpResponse bad_request_response()
{
    return plain_text(400, "failed to read the request body");
}

HttpResponse handle_request(ServerState const& state, HttpRequest const& request)
{
    if (auto routed = route_request(request))
        return std::move(*routed);
    if (request.body.size() > max_body_bytes)
        return body_too_large_response();
    if (request.method == "POST")
        return handle_mcp_post(state, request);
    return handle_mcp_other(state, request);
}

}

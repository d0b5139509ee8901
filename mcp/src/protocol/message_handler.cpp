#include "protocol/message_handler.h"

#include "protocol/instructions.h"
#include "protocol/protocol_version.h"
#include "protocol/tool_catalog.h"

#include <string>
#include <utility>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view server_name = "tarnwick-ossel";
constexpr std::string_view server_title = "Tarnwick Ossel";
constexpr std::string_view server_version = "0.1.0";

// Every object below is built with its keys already in ascending byte
// order, so the compact writer's output is the canonical form.

json::Value initialize_result(json::Value const& params)
{
    json::Value tools = json::Value::object();
    tools.push("listChanged", json::Value(false));
    json::Value capabilities = json::Value::object();
    capabilities.push("tools", std::move(tools));

    json::Value info = json::Value::object();
    info.push("name", json::Value(server_name));
    info.push("title", json::Value(server_title));
    info.push("version", json::Value(server_version));

    json::Value result = json::Value::object();
    result.push("capabilities", std::move(capabilities));
    result.push("instructions", json::Value(agent_instructions()));
    result.push("protocolVersion", json::Value(negotiate_protocol_version(params)));
    result.push("serverInfo", std::move(info));
    return result;
}

json::Value tools_list_result(ToolCatalog const& tools)
{
    json::Value result = json::Value::object();
    result.push("tools", json::Value(tools.list()));
    return result;
}

// The tool a tools/call request names, with its arguments (an object).
struct ToolRequest {
    std::string const& name;
    json::Value const& arguments;
};

std::optional<ToolRequest> tool_request(json::Value const& params)
{
    static json::Value const no_arguments = json::Value::object();
    auto const* name = params.is_object() ? params.find("name") : nullptr;
    if (!name || !name->is_string())
        return std::nullopt;
    auto const* given = params.find("arguments");
    return ToolRequest { name->as_string(), given && given->is_object() ? *given : no_arguments };
}

// Every reply but a tool's result, which the catalogue writes as text.
json::Value dispatch(std::string const& method, json::Value id, json::Value const& params, ToolCatalog const& tools)
{
    if (method == "ping")
        return rpc_result(std::move(id), json::Value::object());
    if (method == "initialize")
        return rpc_result(std::move(id), initialize_result(params));
    if (method == "tools/list")
        return rpc_result(std::move(id), tools_list_result(tools));
    if (method == "tools/call")
        return rpc_error(std::move(id), rpc_code::invalid_params, "tools/call needs a tool name");
    return rpc_error(std::move(id), rpc_code::method_not_found, "method not found: " + method);
}

// The reply around a tool's result text: the one reply that can run long,
// so it is put together as text around the result's own.
std::string tool_reply(json::Value const& id, std::string result)
{
    std::string lead = R"({"id":)";
    json::write_to(lead, id);
    lead += R"(,"jsonrpc":"2.0","result":)";
    // The result may run to many megabytes: it becomes the reply in place
    // rather than being copied after the lead.
    result.insert(0, lead);
    result += '}';
    return result;
}

}

json::Value rpc_error(json::Value id, std::int64_t code, std::string_view message)
{
    json::Value error = json::Value::object();
    error.push("code", json::Value(code));
    error.push("message", json::Value(message));
    json::Value reply = json::Value::object();
    reply.push("error", std::move(error));
    reply.push("id", std::move(id));
    reply.push("jsonrpc", json::Value("2.0"));
    return reply;
}

json::Value rpc_result(json::Value id, json::Value result)
{
    json::Value reply = json::Value::object();
    reply.push("id", std::move(id));
    reply.push("jsonrpc", json::Value("2.0"));
    reply.push("result", std::move(result));
    return reply;
}

std::optional<std::string> handle_message_text(json::Value const& message, AppBridge& bridge, ToolCatalog const& tools)
{
    if (!message.is_object() || message.as_object().empty())
        return std::nullopt;

    auto const* id = message.find("id");
    auto const* method = message.find("method");
    if (method && method->is_string()) {
        // A notification is never run, whatever it names.
        if (!id)
            return std::nullopt;
        auto const* found = message.find("params");
        json::Value const null_params;
        auto const& params = found ? *found : null_params;
        if (method->as_string() == "tools/call") {
            if (auto const request = tool_request(params))
                return tool_reply(*id, tools.call_text(bridge, request->name, request->arguments));
        }
        return json::write(dispatch(method->as_string(), *id, params, tools));
    }

    if (!id)
        return std::nullopt;
    // The client answering a request of ours; we send none, so drop it.
    if (message.find("result") || message.find("error"))
        return std::nullopt;
    return json::write(rpc_error(*id, rpc_code::invalid_request, "not a JSON-RPC request"));
}

}

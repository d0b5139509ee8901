#include "lib/mcp_status.h"

#include "json/json.h"

namespace tarnwick::shell {

std::string mcp_status_json(McpStatus const& status)
{
    json::Value object = json::Value::object();
    object.push("listening", status.listening);
    auto add = [&](char const* key, std::optional<std::string> const& text) {
        if (text)
            object.push(key, *text);
    };
    add("url", status.url);
    add("token", status.token);
    add("executable", status.executable);
    add("error", status.error);
    return json::write(object);
}

}

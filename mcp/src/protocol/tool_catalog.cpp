#include "protocol/tool_catalog.h"

#include <string>

namespace tarnwick::mcp {

namespace {

class EmptyToolCatalog final : public ToolCatalog {
public:
    json::Array list() const override { return {}; }

    std::string call_text(AppBridge&, std::string_view name, json::Value const&) const override
    {
        std::string message = "there is no tool called \"";
        message += name;
        message += '"';
        return json::write(tool_error_result(message));
    }
};

}

std::shared_ptr<ToolCatalog const> empty_tool_catalog()
{
    static auto const catalog = std::make_shared<EmptyToolCatalog const>();
    return catalog;
}

json::Value tool_error_result(std::string_view message)
{
    json::Value text_item = json::Value::object();
    text_item.push("text", json::Value(message));
    text_item.push("type", json::Value("text"));
    json::Value content = json::Value::array();
    content.push(std::move(text_item));
    json::Value result = json::Value::object();
    result.push("content", std::move(content));
    result.push("isError", json::Value(true));
    return result;
}

}

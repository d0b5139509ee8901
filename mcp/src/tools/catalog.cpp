#include "tools/catalog.h"

#include "bridge/app_bridge.h"
#include "tools/schema.h"
#include "tools/tool_groups.h"
#include "tools/tool_result.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view no_project_open = "no project is open in Tarnwick Ossel. Call open_project with the project's folder, or create_project for a new one.";

// The tables in this order, each row in its own order, are the catalogue.
std::vector<ToolEntry const*> gather()
{
    std::vector<ToolEntry const*> entries;
    for (auto group : { project_tools(), settings_tools(), file_tools(), timeline_tools(), part_tools(), search_tools(),
             history_tools(), recording_tools(), show_tools(), update_tools() }) {
        for (auto const& entry : group)
            entries.push_back(&entry);
    }
    return entries;
}

class AgentTools final : public ToolCatalog {
public:
    json::Array list() const override { return list_tools(); }

    std::string call_text(AppBridge& bridge, std::string_view name, json::Value const& arguments) const override
    {
        return call_tool_text(name, arguments, bridge);
    }
};

// Runs `handler` of the tool behind its gate.
template<typename Handler>
auto run(ToolEntry const& tool, Handler handler, json::Value const& arguments, AppBridge& bridge) -> decltype(handler(std::declval<ToolCall const&>()))
{
    if (tool.gate == Gate::None)
        return handler({ tool.name, bridge, arguments, nullptr });
    auto project = bridge.current_project();
    if (!project)
        return ToolError { std::string(no_project_open) };
    return handler({ tool.name, bridge, arguments, &*project });
}

json::Value const& object_or_empty(json::Value const& arguments)
{
    static json::Value const empty = json::Value::object();
    return arguments.is_object() ? arguments : empty;
}

}

std::span<ToolEntry const* const> tool_table()
{
    static std::vector<ToolEntry const*> const table = gather();
    return table;
}

ToolEntry const* find_tool(std::string_view name)
{
    for (auto const* entry : tool_table()) {
        if (entry->name == name)
            return entry;
    }
    return nullptr;
}

json::Array list_tools()
{
    json::Array list;
    list.reserve(tool_table().size());
    for (auto const* entry : tool_table())
        list.push_back(tool_definition(*entry));
    return list;
}

std::string call_tool_text(std::string_view name, json::Value const& arguments, AppBridge& bridge)
{
    auto const* tool = find_tool(name);
    if (!tool)
        return json::write(tool_result(ToolError { "there is no tool called \"" + std::string(name) + "\"" }));
    auto const& given = object_or_empty(arguments);
    if (auto const* written = std::get_if<WrittenHandler>(&tool->handler))
        return tool_result_text(run(*tool, *written, given, bridge));
    return json::write(tool_result(run(*tool, std::get<ToolHandler>(tool->handler), given, bridge)));
}

json::Value call_tool(std::string_view name, json::Value const& arguments, AppBridge& bridge)
{
    // The text is the one form of every result; it always reads back.
    return json::parse(call_tool_text(name, arguments, bridge)).value();
}

std::shared_ptr<ToolCatalog const> agent_tools()
{
    static auto const tools = std::make_shared<AgentTools const>();
    return tools;
}

ToolOutcome not_available_yet(ToolCall const& call)
{
    return ToolError { std::string(call.name) + " is not available in this build of Tarnwick Ossel yet" };
}

}

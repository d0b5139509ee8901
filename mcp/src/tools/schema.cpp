#include "tools/schema.h"

#include "tools/object_arguments.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

json::Value typed(std::string_view description, std::string_view type)
{
    json::Value property = json::Value::object();
    if (!description.empty())
        property.push("description", json::Value(description));
    property.push("type", json::Value(type));
    return property;
}

}

json::Value string_property(std::string_view description)
{
    return typed(description, "string");
}

json::Value boolean_property(std::string_view description)
{
    return typed(description, "boolean");
}

json::Value integer_property(std::uint64_t minimum, std::string_view description)
{
    json::Value property = json::Value::object();
    if (!description.empty())
        property.push("description", json::Value(description));
    property.push("minimum", json::Value(minimum));
    property.push("type", json::Value("integer"));
    return property;
}

json::Value bounded_integer_property(std::uint64_t minimum, std::uint64_t maximum, std::string_view description)
{
    json::Value property = json::Value::object();
    property.push("description", json::Value(description));
    property.push("maximum", json::Value(maximum));
    property.push("minimum", json::Value(minimum));
    property.push("type", json::Value("integer"));
    return property;
}

json::Value number_property(json::Number minimum, std::string_view description)
{
    json::Value property = json::Value::object();
    property.push("description", json::Value(description));
    property.push("minimum", json::Value(minimum));
    property.push("type", json::Value("number"));
    return property;
}

json::Value enum_property(std::span<std::string_view const> values, std::string_view description)
{
    json::Value allowed = json::Value::array();
    for (auto value : values)
        allowed.push(json::Value(value));
    json::Value property = json::Value::object();
    property.push("description", json::Value(description));
    property.push("enum", std::move(allowed));
    property.push("type", json::Value("string"));
    return property;
}

json::Value array_property(json::Value items, std::string_view description, std::optional<std::uint64_t> min_items)
{
    json::Value property = json::Value::object();
    if (!description.empty())
        property.push("description", json::Value(description));
    property.push("items", std::move(items));
    if (min_items)
        property.push("minItems", json::Value(*min_items));
    property.push("type", json::Value("array"));
    return property;
}

json::Value properties(std::initializer_list<NamedProperty> named)
{
    return properties(std::span(named.begin(), named.size()));
}

json::Value properties(std::span<NamedProperty const> named)
{
    std::vector<NamedProperty const*> order;
    order.reserve(named.size());
    for (auto const& property : named)
        order.push_back(&property);
    std::sort(order.begin(), order.end(), [](auto const* a, auto const* b) { return a->first < b->first; });
    json::Value object = json::Value::object();
    for (auto const* property : order)
        object.push(std::string(property->first), property->second);
    return object;
}

json::Value object_schema(json::Value properties, std::initializer_list<std::string_view> required)
{
    return object_schema(std::move(properties), std::span(required.begin(), required.size()));
}

json::Value object_schema(json::Value properties, std::span<std::string_view const> required)
{
    json::Value names = json::Value::array();
    for (auto name : required)
        names.push(json::Value(name));
    json::Value schema = json::Value::object();
    schema.push("additionalProperties", json::Value(false));
    schema.push("properties", std::move(properties));
    schema.push("required", std::move(names));
    schema.push("type", json::Value("object"));
    return schema;
}

json::Value no_arguments()
{
    return object_schema(json::Value::object(), {});
}

json::Value option_object()
{
    return object_schema(described_properties<MediaOption>({ named(source) }), { source.name });
}

json::Value part_object()
{
    return object_schema(described_properties<Part>({}, { trim_start_name }), { part_name.name });
}

json::Value scene_object()
{
    json::Value schema = json::Value::object();
    schema.push("additionalProperties", json::Value(false));
    schema.push("properties", described_properties<Scene>({ named(scene_index) }));
    schema.push("type", json::Value("object"));
    return schema;
}

json::Value line_object()
{
    return schema_of<line_direction, line_text, line_title>();
}

json::Value tool_definition(ToolEntry const& entry)
{
    json::Value hints = json::Value::object();
    hints.push("destructiveHint", json::Value(entry.destructive == Destructive::Yes));
    hints.push("openWorldHint", json::Value(entry.open_world == OpenWorld::Yes));
    hints.push("readOnlyHint", json::Value(entry.read_only == ReadOnly::Yes));
    json::Value definition = json::Value::object();
    definition.push("annotations", std::move(hints));
    definition.push("description", json::Value(entry.description));
    definition.push("inputSchema", entry.input_schema());
    definition.push("name", json::Value(entry.name));
    definition.push("title", json::Value(entry.title));
    return definition;
}

}

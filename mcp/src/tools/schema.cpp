#include "tools/schema.h"

#include <algorithm>
#include <array>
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

bool destructive(std::string_view name)
{
    return name == "update_app";
}

bool open_world(std::string_view name)
{
    static constexpr std::array<std::string_view, 6> names = { "add_part", "add_scene", "add_scenes", "import_media", "add_media_option", "update_app" };
    return std::find(names.begin(), names.end(), name) != names.end();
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

json::Value enum_property(std::initializer_list<std::string_view> values, std::string_view description)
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

json::Value timeline_property()
{
    return string_property("The timeline folder's project path, e.g. \"Episode 1/Timeline\".");
}

json::Value scene_id_property()
{
    return string_property("A scene id from get_timeline or add_scene, e.g. \"scene-3\".");
}

json::Value part_id_property()
{
    return string_property("A part id from get_timeline, add_scene or add_part, e.g. \"part-7\".");
}

json::Value option_id_property()
{
    return string_property("A media option id, e.g. \"option-7\".");
}

json::Value recording_property()
{
    return string_property("The recording folder's project path, e.g. \"Episode 1/Narration\".");
}

json::Value line_id_property()
{
    return string_property("A line id from get_recording, e.g. \"line-3\".");
}

json::Value source_property()
{
    return string_property("A project path, an absolute file path, an https URL or a data: URL.");
}

json::Value option_object()
{
    return object_schema(properties({
                             { "label", string_property("A short name the user sees, e.g. \"Wide, dusk\".") },
                             { "model", string_property("The model or tool that made it.") },
                             { "prompt", string_property("The prompt it was generated from.") },
                             { "source", source_property() },
                         }),
        { "source" });
}

json::Value part_object()
{
    return object_schema(properties({
                             { "continues", boolean_property("Keep the audio of the previous scene's part with the same name playing instead of starting one. Give a continuing part no options. Default false.") },
                             { "name", string_property("What the part is, shown to the user as its heading, e.g. \"Visuals\", \"Narration\", \"Characters\". Use the same name across scenes for the same kind of thing.") },
                             { "options", array_property(option_object(), "Media options to add straight away; the first is selected.") },
                             { "trim_start", number_property(json::Number::from_unsigned(0), "Seconds into the selected media where the scene starts playing it.") },
                         }),
        { "name" });
}

json::Value scene_properties(std::initializer_list<NamedProperty> extra)
{
    std::vector<NamedProperty> named = {
        { "duration", number_property(json::Number::from_float(0.25), "Seconds. Default 4.") },
        { "index", integer_property(0, "Its place in the list, 0 for first.") },
        { "notes", string_property("What it shows or should feel like.") },
        { "parts", array_property(part_object(), "Its parts, in the order the user sees them.") },
        { "script", string_property("The voiceover line said over it.") },
        { "title", string_property("A short title, e.g. \"Rome burns\".") },
    };
    named.insert(named.end(), extra.begin(), extra.end());
    std::sort(named.begin(), named.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    json::Value object = json::Value::object();
    for (auto& property : named)
        object.push(std::string(property.first), std::move(property.second));
    return object;
}

json::Value scene_object()
{
    json::Value schema = json::Value::object();
    schema.push("additionalProperties", json::Value(false));
    schema.push("properties", scene_properties());
    schema.push("type", json::Value("object"));
    return schema;
}

json::Value line_object()
{
    return object_schema(properties({
                             { "direction", string_property("How to say it, shown above the words, e.g. \"Quiet authority; let the last line land.\"") },
                             { "text", string_property("The words to say. *Asterisks* mark a word to lean on.") },
                             { "title", string_property("A short name, e.g. \"Opening\" or \"The sling\".") },
                         }),
        { "text" });
}

json::Value tool_definition(std::string_view name, std::string_view title, std::string_view description,
    json::Value input_schema, ReadOnly read_only)
{
    json::Value hints = json::Value::object();
    hints.push("destructiveHint", json::Value(destructive(name)));
    hints.push("openWorldHint", json::Value(open_world(name)));
    hints.push("readOnlyHint", json::Value(read_only == ReadOnly::Yes));
    json::Value entry = json::Value::object();
    entry.push("annotations", std::move(hints));
    entry.push("description", json::Value(description));
    entry.push("inputSchema", std::move(input_schema));
    entry.push("name", json::Value(name));
    entry.push("title", json::Value(title));
    return entry;
}

}

#pragma once

// Building blocks of the catalogue's JSON: property schemas, the object
// schema of a tool's arguments, the definitions several tools share and
// the tool entry itself. Every object is built with its members in
// ascending byte order of their keys, which is how the catalogue is sent.

#include "json/json.h"
#include "tools/tool.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace tarnwick::mcp {

// An empty description leaves the `description` member out.
[[nodiscard]] json::Value string_property(std::string_view description = {});
[[nodiscard]] json::Value boolean_property(std::string_view description = {});
[[nodiscard]] json::Value integer_property(std::uint64_t minimum, std::string_view description = {});
[[nodiscard]] json::Value bounded_integer_property(std::uint64_t minimum, std::uint64_t maximum, std::string_view description);
// `minimum` is written as given: the integer 0 or the fraction 0.25.
[[nodiscard]] json::Value number_property(json::Number minimum, std::string_view description);
[[nodiscard]] json::Value enum_property(std::initializer_list<std::string_view> values, std::string_view description);
[[nodiscard]] json::Value array_property(json::Value items, std::string_view description, std::optional<std::uint64_t> min_items = {});

using NamedProperty = std::pair<std::string_view, json::Value>;

// The `properties` object, its members sorted by name.
[[nodiscard]] json::Value properties(std::initializer_list<NamedProperty> named);

// {"additionalProperties": false, "properties", "required", "type": "object"};
// `required` keeps the order given.
[[nodiscard]] json::Value object_schema(json::Value properties, std::initializer_list<std::string_view> required);
// The schema of a tool that takes no arguments.
[[nodiscard]] json::Value no_arguments();

// The definitions shared by several tools, each call a fresh copy.
[[nodiscard]] json::Value timeline_property();
[[nodiscard]] json::Value scene_id_property();
[[nodiscard]] json::Value part_id_property();
[[nodiscard]] json::Value option_id_property();
[[nodiscard]] json::Value recording_property();
[[nodiscard]] json::Value line_id_property();
[[nodiscard]] json::Value source_property();

// The element schemas of the array properties. The scene object alone has
// no `required` member.
[[nodiscard]] json::Value option_object();
[[nodiscard]] json::Value part_object();
[[nodiscard]] json::Value scene_object();
[[nodiscard]] json::Value line_object();
// The scene object's six properties with `extra` added (add_scene adds the
// timeline).
[[nodiscard]] json::Value scene_properties(std::initializer_list<NamedProperty> extra = {});

// One catalogue entry. `readOnlyHint` is the flag; `destructiveHint` and
// `openWorldHint` follow from the name alone.
[[nodiscard]] json::Value tool_definition(std::string_view name, std::string_view title, std::string_view description,
    json::Value input_schema, ReadOnly read_only);

}

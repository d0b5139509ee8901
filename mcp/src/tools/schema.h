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
#include <span>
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
[[nodiscard]] json::Value enum_property(std::span<std::string_view const> values, std::string_view description);
[[nodiscard]] json::Value array_property(json::Value items, std::string_view description, std::optional<std::uint64_t> min_items = {});

using NamedProperty = std::pair<std::string_view, json::Value>;

// The `properties` object, its members sorted by name.
[[nodiscard]] json::Value properties(std::initializer_list<NamedProperty> named);
[[nodiscard]] json::Value properties(std::span<NamedProperty const> named);

// {"additionalProperties": false, "properties", "required", "type": "object"};
// `required` keeps the order given.
[[nodiscard]] json::Value object_schema(json::Value properties, std::initializer_list<std::string_view> required);
[[nodiscard]] json::Value object_schema(json::Value properties, std::span<std::string_view const> required);
// The schema of a tool that takes no arguments.
[[nodiscard]] json::Value no_arguments();

// The element schemas of the array properties, made from the members
// declared in object_arguments.h. The scene object alone has no `required`
// member.
[[nodiscard]] json::Value option_object();
[[nodiscard]] json::Value part_object();
[[nodiscard]] json::Value scene_object();
[[nodiscard]] json::Value line_object();

// One catalogue entry, its hints from the row's columns.
[[nodiscard]] json::Value tool_definition(ToolEntry const& entry);

}

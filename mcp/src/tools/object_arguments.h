#pragma once

// The members of the objects that tools take inside their arguments (a
// media option, a part, a scene, a script line), declared once for the
// element schemas of schema.h and for their readers (scene_objects.cpp,
// the recording tools).

#include "json/record_write.h"
#include "timeline/timeline.h"
#include "timeline/timeline_op.h"
#include "tools/shared_arguments.h"

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

// An argument that is a record's field, named and described as the
// record's declaration says; `rest` are the argument's other columns.
template<typename Argument, typename Record, typename... Rest>
constexpr Argument record_field(std::string_view key, Rest... rest)
{
    return Argument { key, json::description_of<Record>(key), rest... };
}

// An argument that stands for a record's field under another name.
template<typename Argument, typename Record, typename... Rest>
constexpr Argument record_field_as(std::string_view name, std::string_view key, Rest... rest)
{
    return Argument { name, json::description_of<Record>(key), rest... };
}

inline constexpr auto option_label = record_field<Text<>, MediaOption>("label");
inline constexpr auto option_model = record_field<Text<>, MediaOption>("model");
inline constexpr auto option_prompt = record_field<Text<>, MediaOption>("prompt");
// `source` of shared_arguments.h.

inline constexpr auto part_continues = record_field<Flag, Part>("continues");
inline constexpr auto part_name = record_field<NonBlankText, Part>("name", "each part needs a \"name\", e.g. \"Visuals\" or \"Narration\"");
inline constexpr auto part_options = record_field<List<>, Part>("options", option_object);

inline constexpr Whole<> scene_index { "index", "Its place in the list, 0 for first." };
inline constexpr auto scene_parts = record_field<List<>, Scene>("parts", part_object);

template<typename T>
struct Unwrapped {
    using Type = T;
};
template<typename T>
struct Unwrapped<std::optional<T>> {
    using Type = T;
};

template<typename Record, std::size_t entry>
using FieldValue = typename Unwrapped<std::remove_cvref_t<decltype(std::declval<Record>().*(json::field_at<Record, entry>.member))>>::Type;

// The schema of a list's elements, where a record's field is a list.
inline json::Value element_schema(std::type_identity<MediaOption>) { return option_object(); }
inline json::Value element_schema(std::type_identity<Part>) { return part_object(); }

// The property a record's field offers agents, its kind following the
// member's type: a text, a flag, a number from the field's least, or a
// list of records.
template<typename Record, std::size_t entry>
json::Value field_property()
{
    constexpr auto const& field = json::field_at<Record, entry>;
    using T = FieldValue<Record, entry>;
    if constexpr (std::is_same_v<T, std::string>)
        return string_property(field.description);
    else if constexpr (std::is_same_v<T, bool>)
        return boolean_property(field.description);
    else if constexpr (std::is_same_v<T, double>)
        return Number { field.key, field.description, field.least }.property();
    else
        return array_property(element_schema(std::type_identity<typename T::value_type> {}), field.description);
}

// Agents call a field by another name than its key.
struct AgentName {
    std::string_view key;
    std::string_view name;
};

inline constexpr AgentName trim_start_name { "trimStart", "trim_start" };
inline constexpr auto part_trim_start = record_field_as<Number, Part>(trim_start_name.name, trim_start_name.key, 0.0);

// The properties of every described field of `Record` (under its agents'
// name where `renamed` gives one) together with `others`, sorted by name:
// a field an agent may give is one the record describes.
template<typename Record>
json::Value described_properties(std::initializer_list<NamedProperty> others, std::initializer_list<AgentName> renamed = {})
{
    std::vector<NamedProperty> named_ones(others);
    json::for_each_field<Record>([&](auto entry) {
        constexpr auto const& field = json::field_at<Record, decltype(entry)::value>;
        if constexpr (!field.description.empty()) {
            auto name = field.key;
            for (auto const& other : renamed) {
                if (other.key == field.key)
                    name = other.name;
            }
            named_ones.push_back({ name, field_property<Record, decltype(entry)::value>() });
        }
    });
    return properties(std::span<NamedProperty const>(named_ones));
}

template<typename Argument>
NamedProperty named(Argument const& argument)
{
    return { argument.name, argument.property() };
}

// Reads into each field of `record` that `wanted` picks the argument of its
// key, by the field's type (an optional text or number).
template<typename Record, typename Wanted>
void read_fields(json::Value const& object, Record& record, Wanted wanted)
{
    json::for_each_field<Record>([&](auto entry) {
        constexpr auto const& field = json::field_at<Record, decltype(entry)::value>;
        if constexpr (wanted(field)) {
            using T = FieldValue<Record, decltype(entry)::value>;
            if constexpr (std::is_same_v<T, std::string>)
                record.*(field.member) = optional_string_argument(object, field.key);
            else
                record.*(field.member) = read_optional_number(object, field.key);
        }
    });
}

// Every described value of the scene that `object` gives, read as
// add_scene takes it; the parts are read apart.
inline void read_scene_settings(json::Value const& object, TimelineOp::AddScene& scene)
{
    read_fields(object, scene, [](auto const& field) {
        return !json::description_of<Scene>(field.key).empty() && field.key != scene_parts.name;
    });
}

// Every value `object` gives that update_scene changes.
inline void read_scene_changes(json::Value const& object, TimelineOp::UpdateScene& update)
{
    read_fields(object, update, [](auto const& field) { return !field.description.empty(); });
}

inline constexpr Text<> line_direction { "direction", "How to say it, shown above the words, e.g. \"Quiet authority; let the last line land.\"" };
inline constexpr Text<Need::Required> line_text { "text", "The words to say. *Asterisks* mark a word to lean on." };
inline constexpr Text<> line_title { "title", "A short name, e.g. \"Opening\" or \"The sling\"." };

}

#pragma once

// The members of the objects that tools take inside their arguments (a
// media option, a part, a scene, a script line), declared once for the
// element schemas of schema.h and for their readers (scene_objects.cpp,
// the recording tools).

#include "json/record_write.h"
#include "timeline/timeline.h"
#include "tools/shared_arguments.h"

#include <string_view>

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
inline constexpr auto part_trim_start = record_field_as<Number, Part>("trim_start", "trimStart", 0.0);

inline constexpr auto scene_duration = record_field<Number, Scene>("duration", 0.25);
inline constexpr Whole<> scene_index { "index", "Its place in the list, 0 for first." };
inline constexpr auto scene_notes = record_field<Text<>, Scene>("notes");
inline constexpr auto scene_parts = record_field<List<>, Scene>("parts", part_object);
inline constexpr auto scene_script = record_field<Text<>, Scene>("script");
inline constexpr auto scene_title = record_field<Text<>, Scene>("title");

inline constexpr Text<> line_direction { "direction", "How to say it, shown above the words, e.g. \"Quiet authority; let the last line land.\"" };
inline constexpr Text<Need::Required> line_text { "text", "The words to say. *Asterisks* mark a word to lean on." };
inline constexpr Text<> line_title { "title", "A short name, e.g. \"Opening\" or \"The sling\"." };

}

#pragma once

// The members of the objects that tools take inside their arguments (a
// media option, a part, a scene, a script line), declared once for the
// element schemas of schema.h and for their readers (scene_objects.cpp,
// the recording tools).

#include "json/record_write.h"
#include "timeline/timeline.h"
#include "timeline/timeline_op.h"
#include "tools/shared_arguments.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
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
inline constexpr auto part_trim_start = record_field_as<Number, Part>("trim_start", "trimStart", 0.0);

inline constexpr Whole<> scene_index { "index", "Its place in the list, 0 for first." };
inline constexpr auto scene_parts = record_field<List<>, Scene>("parts", part_object);

// A scene's value that agents set: as add_scene and add_scenes take it
// (described as the scene's field is), as update_scene changes it, and the
// member of each edit it lands in. A new such value is one row of
// scene_settings; the schemas and the readings follow from the table.
template<typename Argument, typename Value>
struct SceneSetting {
    Argument adding;
    Argument changing;
    std::optional<Value> TimelineOp::AddScene::*added;
    std::optional<Value> TimelineOp::UpdateScene::*changed;
};

inline constexpr std::string_view empty_clears_it = "Empty clears it.";

constexpr SceneSetting<Text<>, std::string> scene_text(std::string_view key, std::optional<std::string> TimelineOp::AddScene::*added,
    std::optional<std::string> TimelineOp::UpdateScene::*changed)
{
    return { record_field<Text<>, Scene>(key), Text<> { key, empty_clears_it }, added, changed };
}

inline constexpr std::tuple scene_settings {
    SceneSetting<Number, double> { record_field<Number, Scene>("duration", 0.25), Number { "duration", "Seconds.", 0.25 },
        &TimelineOp::AddScene::duration, &TimelineOp::UpdateScene::duration },
    scene_text("notes", &TimelineOp::AddScene::notes, &TimelineOp::UpdateScene::notes),
    scene_text("script", &TimelineOp::AddScene::script, &TimelineOp::UpdateScene::script),
    scene_text("title", &TimelineOp::AddScene::title, &TimelineOp::UpdateScene::title),
};

enum class SceneForm {
    Adding,
    Changing,
};

template<typename Argument>
NamedProperty named(Argument const& argument)
{
    return { argument.name, argument.property() };
}

// The settings' arguments in `form` together with `others`, sorted by name.
json::Value scene_properties(SceneForm form, std::initializer_list<NamedProperty> others);

// An optional argument as a value of its own.
template<typename Argument>
auto given(Argument const& argument, json::Value const& object)
{
    if constexpr (requires { argument.read_owned(object); })
        return argument.read_owned(object);
    else
        return argument.read(object);
}

// Every setting `object` gives, read as add_scene takes it.
inline void read_scene_settings(json::Value const& object, TimelineOp::AddScene& scene)
{
    std::apply([&](auto const&... setting) { ((scene.*setting.added = given(setting.adding, object)), ...); }, scene_settings);
}

// Every setting `object` gives, read as update_scene changes it.
inline void read_scene_changes(json::Value const& object, TimelineOp::UpdateScene& update)
{
    std::apply([&](auto const&... setting) { ((update.*setting.changed = given(setting.changing, object)), ...); }, scene_settings);
}

inline constexpr Text<> line_direction { "direction", "How to say it, shown above the words, e.g. \"Quiet authority; let the last line land.\"" };
inline constexpr Text<Need::Required> line_text { "text", "The words to say. *Asterisks* mark a word to lean on." };
inline constexpr Text<> line_title { "title", "A short name, e.g. \"Opening\" or \"The sling\"." };

}

// The timeline tools for parts and media options: adding, changing and
// removing a scene's parts, and adding, selecting and removing a part's
// options.

#include "batch/media_import.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "paths/paths.h"
#include "project/project.h"
#include "tools/arguments.h"
#include "tools/scene_objects.h"
#include "tools/schema.h"
#include "tools/timeline_answers.h"
#include "tools/timeline_steps.h"
#include "tools/tool_groups.h"

#include <string>
#include <utility>

namespace tarnwick::mcp {

namespace {

bool has_part(Timeline const& timeline, std::string_view part_id)
{
    for (auto const& scene : timeline.scenes) {
        for (auto const& part : scene.parts) {
            if (part.id == part_id)
                return true;
        }
    }
    return false;
}

// JSON true or false; anything else leaves the value as it is.
std::optional<bool> optional_flag(json::Value const& arguments, std::string_view key)
{
    auto const* value = arguments.find(key);
    if (!value || !value->is_bool())
        return std::nullopt;
    return value->as_bool();
}

struct AddedOption {
    TimelineEdit edit;
    std::string path;
};

// The media is brought into the part's media folder first and stays there
// should the edit then fail (another client may have removed the part
// meanwhile).
Expected<AddedOption, ToolError> add_option_to_part(ToolCall const& call, std::string const& folder,
    std::string const& part_id, json::Value const& option, bool select)
{
    auto timeline = load_timeline(*call.state().store, folder);
    if (!timeline.ok())
        return tool_error(timeline.error());
    if (!has_part(timeline.value(), part_id))
        return ToolError { "there is no part \"" + part_id + "\" in this timeline" };
    auto source = required_text_argument(option, "source");
    if (!source.ok())
        return source.error();
    auto imported = import_media_source(call.gated_project(), source.value(), media_path(folder, part_id), std::nullopt);
    if (!imported.ok())
        return tool_error(imported.error());
    NewOption added { imported.value().path, optional_string_argument(option, "label"),
        optional_string_argument(option, "prompt"), optional_string_argument(option, "model") };
    auto edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::AddOption { part_id, std::move(added), select } });
    if (!edit.ok())
        return edit.error();
    if (edit.value().applied.kind != Applied::Kind::Option)
        return ToolError { "the option was not added" };
    return AddedOption { std::move(edit).value(), std::move(imported.value().path) };
}

json::Value part_only(Timeline const& timeline, std::string_view part_id)
{
    json::Value answer = json::Value::object();
    answer.push("part", part_answer(timeline, part_id));
    return answer;
}

// The part first, then each option as its own edit: a failing option ends
// the call and leaves the part and the options before it.
ToolOutcome add_part(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto options = read_options_argument(call.arguments);
    if (!options.ok())
        return options.error();
    auto scene_id = required_text_argument(call.arguments, "scene_id");
    if (!scene_id.ok())
        return scene_id.error();
    auto name = read_part_name(call.arguments);
    if (!name.ok())
        return name.error();
    TimelineOp::AddPart add { std::string(scene_id.value()), std::move(name).value(), read_optional_index(call.arguments),
        read_optional_bool(call.arguments, "continues") };
    auto edit = edit_and_notify(call, folder.value(), TimelineOp { std::move(add) });
    if (!edit.ok())
        return edit.error();
    if (edit.value().applied.kind != Applied::Kind::Part)
        return ToolError { "the part was not added" };
    auto const part_id = edit.value().applied.id;
    auto timeline = std::move(edit.value().timeline);
    for (auto const* option : options.value()) {
        auto added = add_option_to_part(call, folder.value(), part_id, *option, false);
        if (!added.ok())
            return added.error();
        timeline = std::move(added.value().edit.timeline);
    }
    auto answer = part_only(timeline, part_id);
    answer.push("partId", json::Value(part_id));
    return answer;
}

// A new place is a second edit with its own undo step, after the fields.
ToolOutcome update_part(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, "part_id");
    if (!part.ok())
        return part.error();
    auto const& [folder, part_id] = part.value();
    TimelineOp::UpdatePart update;
    update.part_id = part_id;
    update.continues = optional_flag(call.arguments, "continues");
    update.name = optional_string_argument(call.arguments, "name");
    update.trim_start = read_optional_number(call.arguments, "trim_start");
    auto edit = edit_and_notify(call, folder, TimelineOp { std::move(update) });
    if (!edit.ok())
        return edit.error();
    if (auto index = read_optional_index(call.arguments)) {
        edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::MovePart { part_id, *index } });
        if (!edit.ok())
            return edit.error();
    }
    return part_only(edit.value().timeline, part_id);
}

ToolOutcome remove_part(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, "part_id");
    if (!part.ok())
        return part.error();
    auto& [folder, part_id] = part.value();
    auto edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::RemovePart { std::move(part_id) } });
    if (!edit.ok())
        return edit.error();
    return removed_answer();
}

// The tool's own arguments are the option object.
ToolOutcome add_media_option(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, "part_id");
    if (!part.ok())
        return part.error();
    auto const& [folder, part_id] = part.value();
    bool const select = read_optional_bool(call.arguments, "select");
    auto added = add_option_to_part(call, folder, part_id, call.arguments, select);
    if (!added.ok())
        return added.error();
    auto answer = json::Value::object();
    answer.push("optionId", json::Value(added.value().edit.applied.id));
    answer.push("part", part_answer(added.value().edit.timeline, part_id));
    answer.push("path", json::Value(added.value().path));
    return answer;
}

// select_media_option and remove_media_option differ only in the edit.
ToolOutcome change_media_option(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, "part_id");
    if (!part.ok())
        return part.error();
    auto const& [folder, part_id] = part.value();
    auto option_id = required_text_argument(call.arguments, "option_id");
    if (!option_id.ok())
        return option_id.error();
    std::string option(option_id.value());
    TimelineOp op = call.name == "select_media_option"
        ? TimelineOp { TimelineOp::SelectOption { part_id, std::move(option) } }
        : TimelineOp { TimelineOp::RemoveOption { part_id, std::move(option) } };
    auto edit = edit_and_notify(call, folder, std::move(op));
    if (!edit.ok())
        return edit.error();
    return part_only(edit.value().timeline, part_id);
}

json::Value continues_property()
{
    return boolean_property("Keep the audio of the previous scene's part with the same name playing instead of starting one. Give a continuing part no options. Default false.");
}

json::Value part_index_property()
{
    return integer_property(0, "Its place among the scene's parts, 0 for first.");
}

json::Value part_name_property()
{
    return string_property("What the part is, shown to the user as its heading, e.g. \"Visuals\", \"Narration\", \"Characters\". Use the same name across scenes for the same kind of thing.");
}

json::Value option_schema()
{
    return object_schema(properties({
                             { "option_id", option_id_property() },
                             { "part_id", part_id_property() },
                             { "timeline", timeline_property() },
                         }),
        { "timeline", "part_id", "option_id" });
}

constexpr ToolEntry entries[] = {
    { 26, "add_part", "Add part",
        "Add a part to a scene, optionally with its first media options. Without index it goes last.",
        [] {
            return object_schema(properties({
                                     { "continues", continues_property() },
                                     { "index", part_index_property() },
                                     { "name", part_name_property() },
                                     { "options", array_property(option_object(), "Media options to add straight away.") },
                                     { "scene_id", scene_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scene_id", "name" });
        },
        ReadOnly::No, Gate::OpenProject, add_part },
    { 27, "update_part", "Update part",
        "Change a part's name, where its media starts playing, whether it continues the scene before, or its place in the scene.",
        [] {
            return object_schema(properties({
                                     { "continues", continues_property() },
                                     { "index", part_index_property() },
                                     { "name", part_name_property() },
                                     { "part_id", part_id_property() },
                                     { "timeline", timeline_property() },
                                     { "trim_start", number_property(json::Number::from_unsigned(0), "Seconds into the selected media where the scene starts playing it.") },
                                 }),
                { "timeline", "part_id" });
        },
        ReadOnly::No, Gate::OpenProject, update_part },
    { 28, "remove_part", "Remove part",
        "Take a part off its scene. Its media files stay in the project.",
        [] {
            return object_schema(properties({
                                     { "part_id", part_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "part_id" });
        },
        ReadOnly::No, Gate::OpenProject, remove_part },
    { 29, "add_media_option", "Add media option",
        "Add one candidate to a part. Files outside the project are copied into the timeline's media folder. The first option a part gets is selected.",
        [] {
            return object_schema(properties({
                                     { "label", string_property("A short name the user sees.") },
                                     { "model", string_property("The model or tool that made it.") },
                                     { "part_id", part_id_property() },
                                     { "prompt", string_property("The prompt it was generated from.") },
                                     { "select", boolean_property("Select it now. Default false: leave the choice to the user.") },
                                     { "source", source_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "part_id", "source" });
        },
        ReadOnly::No, Gate::OpenProject, add_media_option },
    { 30, "select_media_option", "Select media option",
        "Choose which option a part plays. Normally the user does this in the app.",
        option_schema, ReadOnly::No, Gate::OpenProject, change_media_option },
    { 31, "remove_media_option", "Remove media option",
        "Take an option off a part. Its file stays in the project.",
        option_schema, ReadOnly::No, Gate::OpenProject, change_media_option },
};

}

std::span<ToolEntry const> part_tools()
{
    return entries;
}

}

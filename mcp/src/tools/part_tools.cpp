// The timeline tools for parts and media options: adding, changing and
// removing a scene's parts, and adding, selecting and removing a part's
// options.

#include "batch/media_import.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "paths/paths.h"
#include "project/project.h"
#include "tools/object_arguments.h"
#include "tools/scene_objects.h"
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

// The arguments, each declared once for the schema and the reading (the
// option object's members in object_arguments.h).
constexpr Whole<> part_index { "index", "Its place among the scene's parts, 0 for first." };
constexpr List<> first_options { "options", "Media options to add straight away.", option_object };
constexpr Text<> new_name { part_name.name, part_name.description };
// The option object's label, described without its example.
constexpr Text<> new_label { option_label.name, "A short name the user sees." };
constexpr Flag select { "select", "Select it now. Default false: leave the choice to the user." };

struct AddedOption {
    TimelineEdit edit;
    std::string path;
};

// The media is brought into the part's media folder first and stays there
// should the edit then fail (another client may have removed the part
// meanwhile). `label` is the declaration the option's schema shows.
Expected<AddedOption, ToolError> add_option_to_part(ToolCall const& call, std::string const& folder,
    std::string const& part_id, json::Value const& option, Text<> const& label, bool select)
{
    auto timeline = load_timeline(*call.state().store, folder);
    if (!timeline.ok())
        return tool_error(timeline.error());
    if (!has_part(timeline.value(), part_id))
        return ToolError { "there is no part \"" + part_id + "\" in this timeline" };
    auto from = source.read(option);
    if (!from.ok())
        return from.error();
    auto imported = import_media_source(call.gated_project(), from.value(), media_path(folder, part_id), std::nullopt);
    if (!imported.ok())
        return tool_error(imported.error());
    NewOption added { imported.value().path, label.read_owned(option), option_prompt.read_owned(option),
        option_model.read_owned(option) };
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
    auto scene = scene_id.read(call.arguments);
    if (!scene.ok())
        return scene.error();
    auto name = part_name.read(call.arguments);
    if (!name.ok())
        return name.error();
    TimelineOp::AddPart add { std::string(scene.value()), std::move(name).value(), part_index.read(call.arguments),
        part_continues.read(call.arguments) };
    auto edit = edit_and_notify(call, folder.value(), TimelineOp { std::move(add) });
    if (!edit.ok())
        return edit.error();
    if (edit.value().applied.kind != Applied::Kind::Part)
        return ToolError { "the part was not added" };
    auto const part_id = edit.value().applied.id;
    auto timeline = std::move(edit.value().timeline);
    for (auto const* option : options.value()) {
        auto added = add_option_to_part(call, folder.value(), part_id, *option, option_label, false);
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
    auto part = timeline_item_arguments(call, part_id);
    if (!part.ok())
        return part.error();
    auto const& [folder, id] = part.value();
    TimelineOp::UpdatePart update;
    update.part_id = id;
    update.continues = part_continues.read_given(call.arguments);
    update.name = new_name.read_owned(call.arguments);
    update.trim_start = part_trim_start.read(call.arguments);
    auto edit = edit_and_notify(call, folder, TimelineOp { std::move(update) });
    if (!edit.ok())
        return edit.error();
    if (auto index = part_index.read(call.arguments)) {
        edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::MovePart { id, *index } });
        if (!edit.ok())
            return edit.error();
    }
    return part_only(edit.value().timeline, id);
}

ToolOutcome remove_part(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, part_id);
    if (!part.ok())
        return part.error();
    auto& [folder, id] = part.value();
    auto edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::RemovePart { std::move(id) } });
    if (!edit.ok())
        return edit.error();
    return removed_answer();
}

// The tool's own arguments are the option object.
ToolOutcome add_media_option(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, part_id);
    if (!part.ok())
        return part.error();
    auto const& [folder, id] = part.value();
    auto added = add_option_to_part(call, folder, id, call.arguments, new_label, select.read(call.arguments));
    if (!added.ok())
        return added.error();
    auto answer = json::Value::object();
    answer.push("optionId", json::Value(added.value().edit.applied.id));
    answer.push("part", part_answer(added.value().edit.timeline, id));
    answer.push("path", json::Value(added.value().path));
    return answer;
}

// select_media_option and remove_media_option differ only in the edit.
ToolOutcome change_media_option(ToolCall const& call)
{
    auto part = timeline_item_arguments(call, part_id);
    if (!part.ok())
        return part.error();
    auto const& [folder, id] = part.value();
    auto chosen = option_id.read(call.arguments);
    if (!chosen.ok())
        return chosen.error();
    std::string option(chosen.value());
    TimelineOp op = call.name == "select_media_option"
        ? TimelineOp { TimelineOp::SelectOption { id, std::move(option) } }
        : TimelineOp { TimelineOp::RemoveOption { id, std::move(option) } };
    auto edit = edit_and_notify(call, folder, std::move(op));
    if (!edit.ok())
        return edit.error();
    return part_only(edit.value().timeline, id);
}

constexpr ToolEntry entries[] = {
    { "add_part", "Add part",
        "Add a part to a scene, optionally with its first media options. Without index it goes last.",
        schema_of<timeline_path, scene_id, part_name, part_continues, part_index, first_options>,
        ReadOnly::No, Destructive::No, OpenWorld::Yes, Gate::OpenProject, add_part },
    { "update_part", "Update part",
        "Change a part's name, where its media starts playing, whether it continues the scene before, or its place in the scene.",
        schema_of<timeline_path, part_id, part_continues, part_index, new_name, part_trim_start>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, update_part },
    { "remove_part", "Remove part",
        "Take a part off its scene. Its media files stay in the project.",
        schema_of<timeline_path, part_id>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, remove_part },
    { "add_media_option", "Add media option",
        "Add one candidate to a part. Files outside the project are copied into the timeline's media folder. The first option a part gets is selected.",
        schema_of<timeline_path, part_id, source, new_label, option_model, option_prompt, select>,
        ReadOnly::No, Destructive::No, OpenWorld::Yes, Gate::OpenProject, add_media_option },
    { "select_media_option", "Select media option",
        "Choose which option a part plays. Normally the user does this in the app.",
        schema_of<timeline_path, part_id, option_id>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, change_media_option },
    { "remove_media_option", "Remove media option",
        "Take an option off a part. Its file stays in the project.",
        schema_of<timeline_path, part_id, option_id>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, change_media_option },
};

}

std::span<ToolEntry const> part_tools()
{
    return entries;
}

}

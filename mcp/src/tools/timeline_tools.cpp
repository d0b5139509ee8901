// The timeline tools for timelines and scenes: creating and listing
// timelines, reading one, and adding, changing, moving and removing scenes.

#include "batch/batch.h"
#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "project/manifest.h"
#include "project/project.h"
#include "services/project_scan.h"
#include "services/project_setup.h"
#include "tools/arguments.h"
#include "tools/scene_objects.h"
#include "tools/schema.h"
#include "tools/timeline_answers.h"
#include "tools/timeline_steps.h"
#include "tools/tool_groups.h"
#include "util/white_space.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

namespace {

json::Value empty_clears_it()
{
    return string_property("Empty clears it.");
}

ToolError nothing_added(BatchError const& failure, bool name_the_scene)
{
    auto message = failure.error.message() + "; nothing was added";
    if (name_the_scene && failure.item)
        return { "scenes[" + std::to_string(*failure.item) + "]: " + message };
    return { std::move(message) };
}

// The folder is made ready before the name is read, so a call without a
// name may leave a new, empty folder behind.
ToolOutcome create_timeline(ToolCall const& call)
{
    std::string parent;
    auto const folder = optional_path_argument(call.arguments, "folder");
    if (!folder.ok())
        return folder.error();
    if (auto given = folder.value(); given && !trim_white_space(*given).empty()) {
        auto prepared = prepare_folder(call.state(), *given);
        if (!prepared.ok())
            return tool_error(prepared.error());
        parent = std::move(prepared).value();
    }
    auto name = required_path_argument(call.arguments, "name");
    if (!name.ok())
        return name.error();
    auto created = create_timeline_folder(call.state(), parent, name.value());
    if (!created.ok())
        return tool_error(created.error());
    auto const& path = created.value();
    call.bridge.notify_files_changed({ path });
    auto timeline = load_timeline(*call.state().store, path);
    if (!timeline.ok())
        return tool_error(timeline.error());
    return timeline_answer(path, std::move(timeline).value());
}

ToolOutcome list_timelines(ToolCall const& call)
{
    auto found = find_timelines(call.state());
    if (!found.ok())
        return tool_error(found.error());
    json::Value paths = json::Value::array();
    for (auto& entry : found.value())
        paths.push(json::Value(std::move(entry.path)));
    json::Value answer = json::Value::object();
    answer.push("timelines", std::move(paths));
    return answer;
}

// One read of the file both resolves and loads the timeline; a file
// unchanged since the last read is not parsed again.
Expected<KeptTimeline, ToolError> requested_timeline(ToolCall const& call)
{
    auto requested = required_text_argument(call.arguments, "timeline");
    if (!requested.ok())
        return requested.error();
    auto opened = open_kept_timeline(call.state(), requested.value());
    if (!opened.ok())
        return tool_error(opened.error());
    return std::move(opened).value();
}

ToolOutcome get_timeline(ToolCall const& call)
{
    auto opened = requested_timeline(call);
    if (!opened.ok())
        return opened.error();
    return timeline_answer(opened.value().key, Timeline(*opened.value().timeline));
}

WrittenOutcome get_timeline_text(ToolCall const& call)
{
    auto opened = requested_timeline(call);
    if (!opened.ok())
        return opened.error();
    return timeline_result_text(opened.value().key, *opened.value().timeline);
}

ToolOutcome add_scene(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto item = read_scene_item(call.arguments);
    if (!item.ok())
        return item.error();
    std::vector<BatchScene> items;
    items.push_back(std::move(item).value());
    auto done = run_batch(call.gated_project(), folder.value(), items);
    if (!done.ok())
        return nothing_added(done.error(), false);
    call.bridge.notify_files_changed({ folder.value() });
    auto const& scene_id = done.value().scene_ids.front();
    json::Value answer = json::Value::object();
    answer.push("scene", scene_answer(done.value().timeline.scenes, scene_id));
    answer.push("sceneId", json::Value(scene_id));
    return answer;
}

// Every scene in one plan, one save and one undo step.
ToolOutcome add_scenes(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto items = read_scenes_argument(call.arguments);
    if (!items.ok())
        return items.error();
    auto done = run_batch(call.gated_project(), folder.value(), items.value());
    if (!done.ok())
        return nothing_added(done.error(), true);
    call.bridge.notify_files_changed({ folder.value() });
    json::Value ids = json::Value::array();
    for (auto& id : done.value().scene_ids)
        ids.push(json::Value(std::move(id)));
    json::Value answer = json::Value::object();
    answer.push("duration", timeline_length(done.value().timeline.scenes));
    answer.push("sceneIds", std::move(ids));
    answer.push("timeline", json::Value(folder.value()));
    return answer;
}

ToolOutcome update_scene(ToolCall const& call)
{
    auto scene = timeline_item_arguments(call, "scene_id");
    if (!scene.ok())
        return scene.error();
    auto const& [folder, scene_id] = scene.value();
    TimelineOp::UpdateScene update;
    update.scene_id = scene_id;
    update.title = optional_string_argument(call.arguments, "title");
    update.script = optional_string_argument(call.arguments, "script");
    update.notes = optional_string_argument(call.arguments, "notes");
    update.duration = read_optional_number(call.arguments, "duration");
    auto edit = edit_and_notify(call, folder, TimelineOp { std::move(update) });
    if (!edit.ok())
        return edit.error();
    json::Value answer = json::Value::object();
    answer.push("scene", scene_answer(edit.value().timeline.scenes, scene_id));
    return answer;
}

ToolOutcome move_scene(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto index = required_index(call.arguments, IndexRefusal::WholeNumber);
    if (!index.ok())
        return index.error();
    auto scene_id = required_text_argument(call.arguments, "scene_id");
    if (!scene_id.ok())
        return scene_id.error();
    auto edit = edit_and_notify(call, folder.value(),
        TimelineOp { TimelineOp::MoveScene { std::string(scene_id.value()), index.value() } });
    if (!edit.ok())
        return edit.error();
    return timeline_answer(folder.value(), std::move(edit.value().timeline));
}

ToolOutcome remove_scene(ToolCall const& call)
{
    auto scene = timeline_item_arguments(call, "scene_id");
    if (!scene.ok())
        return scene.error();
    auto& [folder, scene_id] = scene.value();
    auto edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::RemoveScene { std::move(scene_id) } });
    if (!edit.ok())
        return edit.error();
    return removed_answer();
}

constexpr ToolEntry entries[] = {
    { 18, "create_timeline", "Create timeline",
        "Create an empty timeline: a folder holding a list of scenes.",
        [] {
            return object_schema(properties({
                                     { "folder", string_property("Folder to create it in (made if missing); empty for the root.") },
                                     { "name", string_property("The timeline's name, e.g. \"Timeline\".") },
                                 }),
                { "name" });
        },
        ReadOnly::No, Gate::OpenProject, create_timeline },
    { 19, "list_timelines", "List timelines",
        "Every timeline in the project.",
        no_arguments, ReadOnly::Yes, Gate::OpenProject, list_timelines },
    { 20, "get_timeline", "Get timeline",
        "A timeline's scenes in order (with where each starts), their parts, each part's options and which option is selected.",
        [] { return object_schema(properties({ { "timeline", timeline_property() } }), { "timeline" }); },
        ReadOnly::Yes, Gate::OpenProject, get_timeline, get_timeline_text },
    { 21, "add_scene", "Add scene",
        "Add a scene, with its parts and their first media options. Without index it goes at the end. One save and one undo step; if an option cannot be brought in, no scene is added.",
        [] { return object_schema(scene_properties({ { "timeline", timeline_property() } }), { "timeline" }); },
        ReadOnly::No, Gate::OpenProject, add_scene },
    { 22, "add_scenes", "Add scenes",
        "Add many scenes at once, each with its parts and their media options, as one change: the timeline is saved once and the user undoes it in one step. All or nothing: if one scene is refused (a missing file, a part with no name, a scene shorter than 0.25 s), none are added and the error names it. Use it to lay out a whole cut; add_scene is for one. A request can be at most 2 MB, so send a very long cut in a few calls.",
        [] {
            return object_schema(properties({
                                     { "scenes", array_property(scene_object(), "The scenes, in the order they are added.", 1) },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scenes" });
        },
        ReadOnly::No, Gate::OpenProject, add_scenes },
    { 23, "update_scene", "Update scene",
        "Change a scene's title, script, notes or length.",
        [] {
            return object_schema(properties({
                                     { "duration", number_property(json::Number::from_float(0.25), "Seconds.") },
                                     { "notes", empty_clears_it() },
                                     { "scene_id", scene_id_property() },
                                     { "script", empty_clears_it() },
                                     { "timeline", timeline_property() },
                                     { "title", empty_clears_it() },
                                 }),
                { "timeline", "scene_id" });
        },
        ReadOnly::No, Gate::OpenProject, update_scene },
    { 24, "move_scene", "Move scene",
        "Put a scene at another place in the list (0 for first; past the end for last).",
        [] {
            return object_schema(properties({
                                     { "index", integer_property(0) },
                                     { "scene_id", scene_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scene_id", "index" });
        },
        ReadOnly::No, Gate::OpenProject, move_scene },
    { 25, "remove_scene", "Remove scene",
        "Take a scene off the timeline. Its media files stay in the project.",
        [] {
            return object_schema(properties({
                                     { "scene_id", scene_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scene_id" });
        },
        ReadOnly::No, Gate::OpenProject, remove_scene },
};

}

std::span<ToolEntry const> timeline_tools()
{
    return entries;
}

}

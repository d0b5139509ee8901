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
#include "tools/scene_objects.h"
#include "tools/object_arguments.h"
#include "tools/timeline_answers.h"
#include "tools/timeline_steps.h"
#include "tools/tool_groups.h"
#include "util/white_space.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

namespace {

// The arguments, each declared once for the schema and the reading (the
// scene object's members in object_arguments.h).
constexpr Path<> parent_folder { "folder", "Folder to create it in (made if missing); empty for the root." };
constexpr Path<Need::Required> timeline_name { "name", "The timeline's name, e.g. \"Timeline\"." };
constexpr List<Need::Required> scenes { "scenes", "The scenes, in the order they are added.", scene_object, 1 };
constexpr Whole<Need::Required> new_index { "index", {}, 0, {}, IndexRefusal::WholeNumber };

json::Value add_scene_schema()
{
    return object_schema(described_properties<Scene>({ named(timeline_path), named(scene_index) }), { timeline_path.name });
}

json::Value update_scene_schema()
{
    return object_schema(described_properties<TimelineOp::UpdateScene>({ named(timeline_path), named(scene_id) }),
        { timeline_path.name, scene_id.name });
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
WrittenOutcome create_timeline(ToolCall const& call)
{
    std::string parent;
    auto const folder = parent_folder.read(call.arguments);
    if (!folder.ok())
        return folder.error();
    if (auto given = folder.value(); given && !trim_white_space(*given).empty()) {
        auto prepared = prepare_folder(call.state(), *given);
        if (!prepared.ok())
            return tool_error(prepared.error());
        parent = std::move(prepared).value();
    }
    auto name = timeline_name.read(call.arguments);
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
    return timeline_result_text(path, timeline.value());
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
    auto requested = timeline_path.read(call.arguments);
    if (!requested.ok())
        return requested.error();
    auto opened = open_kept_timeline(call.state(), requested.value());
    if (!opened.ok())
        return tool_error(opened.error());
    return std::move(opened).value();
}

WrittenOutcome get_timeline(ToolCall const& call)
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
    auto const& added = done.value().scene_ids.front();
    json::Value answer = json::Value::object();
    answer.push("scene", scene_answer(done.value().timeline.scenes, added));
    answer.push("sceneId", json::Value(added));
    return answer;
}

// Every scene in one plan, one save and one undo step.
ToolOutcome add_scenes(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto items = read_scenes_argument(scenes.read(call.arguments));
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
    auto scene = timeline_item_arguments(call, scene_id);
    if (!scene.ok())
        return scene.error();
    auto const& [folder, id] = scene.value();
    TimelineOp::UpdateScene update;
    update.scene_id = id;
    read_scene_changes(call.arguments, update);
    auto edit = edit_and_notify(call, folder, TimelineOp { std::move(update) });
    if (!edit.ok())
        return edit.error();
    json::Value answer = json::Value::object();
    answer.push("scene", scene_answer(edit.value().timeline.scenes, id));
    return answer;
}

WrittenOutcome move_scene(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto index = new_index.read(call.arguments);
    if (!index.ok())
        return index.error();
    auto id = scene_id.read(call.arguments);
    if (!id.ok())
        return id.error();
    auto edit = edit_and_notify(call, folder.value(),
        TimelineOp { TimelineOp::MoveScene { std::string(id.value()), index.value() } });
    if (!edit.ok())
        return edit.error();
    return timeline_result_text(folder.value(), edit.value().timeline);
}

ToolOutcome remove_scene(ToolCall const& call)
{
    auto scene = timeline_item_arguments(call, scene_id);
    if (!scene.ok())
        return scene.error();
    auto& [folder, id] = scene.value();
    auto edit = edit_and_notify(call, folder, TimelineOp { TimelineOp::RemoveScene { std::move(id) } });
    if (!edit.ok())
        return edit.error();
    return removed_answer();
}

constexpr ToolEntry entries[] = {
    { "create_timeline", "Create timeline",
        "Create an empty timeline: a folder holding a list of scenes.",
        schema_of<parent_folder, timeline_name>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, create_timeline },
    { "list_timelines", "List timelines",
        "Every timeline in the project.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, list_timelines },
    { "get_timeline", "Get timeline",
        "A timeline's scenes in order (with where each starts), their parts, each part's options and which option is selected.",
        schema_of<timeline_path>,
        ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, get_timeline },
    { "add_scene", "Add scene",
        "Add a scene, with its parts and their first media options. Without index it goes at the end. One save and one undo step; if an option cannot be brought in, no scene is added.",
        add_scene_schema,
        ReadOnly::No, Destructive::No, OpenWorld::Yes, Gate::OpenProject, add_scene },
    { "add_scenes", "Add scenes",
        "Add many scenes at once, each with its parts and their media options, as one change: the timeline is saved once and the user undoes it in one step. All or nothing: if one scene is refused (a missing file, a part with no name, a scene shorter than 0.25 s), none are added and the error names it. Use it to lay out a whole cut; add_scene is for one. A request can be at most 2 MB, so send a very long cut in a few calls.",
        schema_of<timeline_path, scenes>,
        ReadOnly::No, Destructive::No, OpenWorld::Yes, Gate::OpenProject, add_scenes },
    { "update_scene", "Update scene",
        "Change a scene's title, script, notes or length.",
        update_scene_schema,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, update_scene },
    { "move_scene", "Move scene",
        "Put a scene at another place in the list (0 for first; past the end for last).",
        schema_of<timeline_path, scene_id, new_index>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, move_scene },
    { "remove_scene", "Remove scene",
        "Take a scene off the timeline. Its media files stay in the project.",
        schema_of<timeline_path, scene_id>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, remove_scene },
};

}

std::span<ToolEntry const> timeline_tools()
{
    return entries;
}

}

// The timeline tools for timelines and scenes: creating and listing
// timelines, reading one, and adding, changing, moving and removing scenes.

#include "tools/schema.h"
#include "tools/tool_groups.h"

namespace tarnwick::mcp {

namespace {

json::Value empty_clears_it()
{
    return string_property("Empty clears it.");
}

// FIXME: the bodies of these tools are still to be written.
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 19, "list_timelines", "List timelines",
        "Every timeline in the project.",
        no_arguments, ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 20, "get_timeline", "Get timeline",
        "A timeline's scenes in order (with where each starts), their parts, each part's options and which option is selected.",
        [] { return object_schema(properties({ { "timeline", timeline_property() } }), { "timeline" }); },
        ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 21, "add_scene", "Add scene",
        "Add a scene, with its parts and their first media options. Without index it goes at the end. One save and one undo step; if an option cannot be brought in, no scene is added.",
        [] { return object_schema(scene_properties({ { "timeline", timeline_property() } }), { "timeline" }); },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 22, "add_scenes", "Add scenes",
        "Add many scenes at once, each with its parts and their media options, as one change: the timeline is saved once and the user undoes it in one step. All or nothing: if one scene is refused (a missing file, a part with no name, a scene shorter than 0.25 s), none are added and the error names it. Use it to lay out a whole cut; add_scene is for one. A request can be at most 2 MB, so send a very long cut in a few calls.",
        [] {
            return object_schema(properties({
                                     { "scenes", array_property(scene_object(), "The scenes, in the order they are added.", 1) },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scenes" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 25, "remove_scene", "Remove scene",
        "Take a scene off the timeline. Its media files stay in the project.",
        [] {
            return object_schema(properties({
                                     { "scene_id", scene_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "scene_id" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
};

}

std::span<ToolEntry const> timeline_tools()
{
    return entries;
}

}

// The timeline tools for parts and media options: adding, changing and
// removing a scene's parts, and adding, selecting and removing a part's
// options.

#include "tools/schema.h"
#include "tools/tool_groups.h"

namespace tarnwick::mcp {

namespace {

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

// FIXME: the bodies of these tools are still to be written.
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 28, "remove_part", "Remove part",
        "Take a part off its scene. Its media files stay in the project.",
        [] {
            return object_schema(properties({
                                     { "part_id", part_id_property() },
                                     { "timeline", timeline_property() },
                                 }),
                { "timeline", "part_id" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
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
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 30, "select_media_option", "Select media option",
        "Choose which option a part plays. Normally the user does this in the app.",
        option_schema, ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 31, "remove_media_option", "Remove media option",
        "Take an option off a part. Its file stays in the project.",
        option_schema, ReadOnly::No, Gate::OpenProject, not_available_yet },
};

}

std::span<ToolEntry const> part_tools()
{
    return entries;
}

}

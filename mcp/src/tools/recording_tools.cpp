// The recording tools: creating and listing recordings, reading one, and
// adding, changing, moving and removing its lines and keeping its takes.
// No tool records audio: the user records takes in the window.

#include "tools/schema.h"
#include "tools/tool_groups.h"

namespace tarnwick::mcp {

namespace {

json::Value lines_property()
{
    return array_property(line_object(), "The lines to read, in order.");
}

// FIXME: the bodies of these tools are still to be written.
constexpr ToolEntry entries[] = {
    { 36, "create_recording", "Create recording",
        "Create a recording: a folder holding a script for the user to read aloud, line by line, and the takes they record. Give the lines straight away, or add them later with add_lines.",
        [] {
            return object_schema(properties({
                                     { "folder", string_property("Folder to create it in (made if missing); empty for the root.") },
                                     { "lines", lines_property() },
                                     { "name", string_property("The recording's name, e.g. \"Narration\".") },
                                 }),
                { "name" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 37, "list_recordings", "List recordings",
        "Every recording in the project.",
        no_arguments, ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 38, "get_recording", "Get recording",
        "A recording's lines in order, and every take of each: its WAV (project path and absolute path), length in seconds, when it was recorded, the words it was read from (scriptChanged is true when the line has changed since), and whether the user kept it. Several kept takes of a line are its parts, in order.",
        [] { return object_schema(properties({ { "recording", recording_property() } }), { "recording" }); },
        ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 39, "add_lines", "Add lines",
        "Add lines to read to a recording, in order, as one change. All or nothing: a line with no words stops the whole call.",
        [] {
            return object_schema(properties({
                                     { "index", integer_property(0, "Where the first goes, 0 for first. Default: the end.") },
                                     { "lines", lines_property() },
                                     { "recording", recording_property() },
                                 }),
                { "recording", "lines" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 40, "update_line", "Update line",
        "Change a line's words, title or direction. Takes already recorded keep the words they were read from. An empty title or direction clears it.",
        [] {
            return object_schema(properties({
                                     { "direction", string_property() },
                                     { "line_id", line_id_property() },
                                     { "recording", recording_property() },
                                     { "text", string_property() },
                                     { "title", string_property() },
                                 }),
                { "recording", "line_id" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 41, "move_line", "Move line",
        "Move a line to another place in the recording.",
        [] {
            return object_schema(properties({
                                     { "index", integer_property(0, "Its new place, 0 for first.") },
                                     { "line_id", line_id_property() },
                                     { "recording", recording_property() },
                                 }),
                { "recording", "line_id", "index" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 42, "remove_line", "Remove line",
        "Take a line with no takes out of a recording. Its id is not used again. A line the user has recorded keeps its takes and cannot be removed.",
        [] {
            return object_schema(properties({
                                     { "line_id", line_id_property() },
                                     { "recording", recording_property() },
                                 }),
                { "recording", "line_id" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 43, "keep_take", "Keep take",
        "Keep a take, or with kept false, stop keeping it, as the user does with a take's Keep button. The file stays either way.",
        [] {
            return object_schema(properties({
                                     { "kept", boolean_property("Default true.") },
                                     { "recording", recording_property() },
                                     { "take_id", string_property("A take id from get_recording, e.g. \"take-4\".") },
                                 }),
                { "recording", "take_id" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
};

}

std::span<ToolEntry const> recording_tools()
{
    return entries;
}

}

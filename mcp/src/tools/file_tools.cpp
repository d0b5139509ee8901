// The file tools: listing, finding, reading and writing the open project's
// files, and creating, importing, moving, renaming and archiving entries.

#include "tools/schema.h"
#include "tools/tool_groups.h"

namespace tarnwick::mcp {

namespace {

json::Value path_only()
{
    return object_schema(properties({ { "path", string_property() } }), { "path" });
}

json::Value destination_folder()
{
    return string_property("Destination folder; empty for the root.");
}

json::Value include_archive()
{
    return boolean_property("Include the .archive folder. Default false.");
}

json::Value include_hidden()
{
    return boolean_property("Include dot-files and dot-folders. Default false.");
}

// FIXME: the bodies of these tools are still to be written.
constexpr ToolEntry entries[] = {
    { 10, "list_files", "List files",
        "Files and folders under a folder. Timelines are listed with kind \"timeline\", recordings with kind \"recording\".",
        [] {
            return object_schema(properties({
                                     { "depth", bounded_integer_property(1, 10, "Levels to descend. Default 2.") },
                                     { "include_archive", include_archive() },
                                     { "include_hidden", include_hidden() },
                                     { "path", string_property("Folder to list; empty for the project root.") },
                                 }),
                {});
        },
        ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 11, "read_text_file", "Read text file",
        "Read a text file (a script, notes, a plan) up to 2 MB. inReview is true while the user has not yet kept or reverted your last change to it.",
        path_only, ReadOnly::Yes, Gate::OpenProject, not_available_yet },
    { 12, "write_text_file", "Write text file",
        "Create or replace a text file, creating its folders. Replacing a file that exists shows the user your change marked (Markdown like tracked changes, other text as a diff) to keep or revert; read the file again before changing it further. A file that exists but is not UTF-8 text, or is over 2 MB, is refused. Not for a timeline's metadata.json: use the timeline tools.",
        [] {
            return object_schema(properties({
                                     { "content", string_property() },
                                     { "path", string_property() },
                                 }),
                { "path", "content" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 13, "create_folder", "Create folder",
        "Create a folder (and any missing parents). Not .archive at the project root, nor anything inside a root folder with that name in any letter case: that is the archive.",
        path_only, ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 14, "import_media", "Import media",
        "Copy, download or decode a file into a project folder. Answers its project path.",
        [] {
            return object_schema(properties({
                                     { "folder", destination_folder() },
                                     { "name", string_property("File name to use; numbered if taken.") },
                                     { "source", source_property() },
                                 }),
                { "source", "folder" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 15, "move_path", "Move",
        "Move a file or folder into another folder. A folder called .archive cannot be moved to the project root, where it would become the archive.",
        [] {
            return object_schema(properties({
                                     { "folder", destination_folder() },
                                     { "path", string_property() },
                                 }),
                { "path", "folder" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 16, "rename_path", "Rename",
        "Rename a file or folder in place. A file or folder at the project root cannot be renamed to .archive: that is the archive.",
        [] {
            return object_schema(properties({
                                     { "name", string_property("The new name (one segment, no slashes).") },
                                     { "path", string_property() },
                                 }),
                { "path", "name" });
        },
        ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 17, "archive_path", "Archive",
        "Move a file or folder into the project's .archive folder (the user can restore it). This is how to remove things.",
        path_only, ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 32, "find_files", "Find files",
        "Files and folders anywhere in the project whose name contains the query (ignoring case), names starting with it first, at most 200.",
        [] {
            return object_schema(properties({
                                     { "include_archive", include_archive() },
                                     { "include_hidden", include_hidden() },
                                     { "query", string_property("Part of a name, e.g. \"dusk\" or \".mp4\".") },
                                 }),
                { "query" });
        },
        ReadOnly::Yes, Gate::OpenProject, not_available_yet },
};

}

std::span<ToolEntry const> file_tools()
{
    return entries;
}

}

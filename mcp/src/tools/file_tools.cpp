// The file tools: listing, finding, reading and writing the open project's
// files, and creating, importing, moving, renaming and archiving entries.

#include "batch/media_import.h"
#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "project/manifest.h"
#include "project/project.h"
#include "project/project_write.h"
#include "project/walk_files.h"
#include "requests/archive_requests.h"
#include "requests/file_requests.h"
#include "requests/search_requests.h"
#include "requests/text_requests.h"
#include "tools/arguments.h"
#include "tools/schema.h"
#include "tools/tool_answers.h"
#include "tools/tool_groups.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

constexpr std::uint64_t default_depth = 2;
constexpr std::uint64_t max_depth = 10;

IncludeHidden include_hidden_flag(ToolCall const& call)
{
    return read_optional_bool(call.arguments, "include_hidden") ? IncludeHidden::Yes : IncludeHidden::No;
}

IncludeArchive include_archive_flag(ToolCall const& call)
{
    return read_optional_bool(call.arguments, "include_archive") ? IncludeArchive::Yes : IncludeArchive::No;
}

ToolOutcome entries_answer(Result<std::vector<Entry>> entries)
{
    if (!entries.ok())
        return tool_error(entries.error());
    json::Value list = json::Value::array();
    list.as_array().reserve(entries.value().size());
    for (auto& entry : entries.value())
        list.push(entry_json(std::move(entry)));
    json::Value answer = json::Value::object();
    answer.push("entries", std::move(list));
    return answer;
}

WrittenOutcome entries_text(Result<std::vector<Entry>> entries)
{
    if (!entries.ok())
        return tool_error(entries.error());
    return entries_result_text(entries.value());
}

// What a tool that changed the tree tells the window.
enum class Changed {
    // The path it made or wrote.
    ThePath,
    // Everything (the empty list): a move changes the old and the new place.
    Everywhere,
};

// Reports the change and answers {key: path}; a failure reports nothing.
ToolOutcome path_changed(ToolCall const& call, Result<std::string> path, Changed changed, std::string_view key = "path")
{
    if (!path.ok())
        return tool_error(path.error());
    if (changed == Changed::ThePath)
        call.bridge.notify_files_changed({ path.value() });
    else
        call.bridge.notify_files_changed({});
    json::Value answer = json::Value::object();
    answer.push(std::string(key), json::Value(std::move(path).value()));
    return answer;
}

Result<std::vector<Entry>> listed_files(ToolCall const& call)
{
    auto depth = default_depth;
    if (auto given = optional_whole_number(call.arguments, "depth"))
        depth = std::clamp<std::uint64_t>(*given, 1, max_depth);
    auto const path = optional_text_argument(call.arguments, "path").value_or("");
    auto const hidden = include_hidden_flag(call);
    auto const archive = include_archive_flag(call);
    return walk_files(call.state(), path, depth, hidden, archive);
}

ToolOutcome list_files(ToolCall const& call)
{
    return entries_answer(listed_files(call));
}

WrittenOutcome list_files_text(ToolCall const& call)
{
    return entries_text(listed_files(call));
}

Expected<Result<std::vector<Entry>>, ToolError> found_files(ToolCall const& call)
{
    auto query = required_text_argument(call.arguments, "query");
    if (!query.ok())
        return query.error();
    auto const hidden = include_hidden_flag(call);
    auto const archive = include_archive_flag(call);
    return search_files(call.state(), query.value(), hidden, archive);
}

ToolOutcome find_files(ToolCall const& call)
{
    auto found = found_files(call);
    if (!found.ok())
        return found.error();
    return entries_answer(std::move(found).value());
}

WrittenOutcome find_files_text(ToolCall const& call)
{
    auto found = found_files(call);
    if (!found.ok())
        return found.error();
    return entries_text(std::move(found).value());
}

ToolOutcome read_text_file(ToolCall const& call)
{
    auto path = required_text_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    auto text = read_text(call.state(), path.value());
    if (!text.ok())
        return tool_error(text.error());
    auto baseline = read_review_baseline(call.state(), path.value());
    if (!baseline.ok())
        return tool_error(baseline.error());
    json::Value answer = json::Value::object();
    answer.push("content", json::Value(std::move(text).value()));
    answer.push("inReview", json::Value(baseline.value().has_value()));
    // As the agent wrote it, "./" and all.
    answer.push("path", json::Value(path.value()));
    return answer;
}

ToolOutcome write_text_file(ToolCall const& call)
{
    auto path = required_path_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    auto content = required_text_argument(call.arguments, "content");
    if (!content.ok())
        return content.error();
    auto written = agent_write_text(call.state(), path.value(), content.value());
    if (!written.ok())
        return tool_error(written.error());
    auto& [normalized, in_review] = written.value();
    call.bridge.notify_files_changed({ normalized });
    json::Value answer = json::Value::object();
    answer.push("inReview", json::Value(in_review));
    answer.push("path", json::Value(std::move(normalized)));
    return answer;
}

ToolOutcome create_folder(ToolCall const& call)
{
    auto path = required_path_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    return path_changed(call, prepare_folder(call.state(), path.value()), Changed::ThePath);
}

ToolOutcome import_media(ToolCall const& call)
{
    auto source = required_text_argument(call.arguments, "source");
    if (!source.ok())
        return source.error();
    auto folder = required_path_argument(call.arguments, "folder");
    if (!folder.ok())
        return folder.error();
    auto const name = optional_path_argument(call.arguments, "name");
    if (!name.ok())
        return name.error();
    auto imported = import_media_source(call.gated_project(), source.value(), folder.value(), name.value());
    if (!imported.ok())
        return tool_error(imported.error());
    return path_changed(call, std::move(imported.value().path), Changed::ThePath);
}

ToolOutcome move_path(ToolCall const& call)
{
    auto path = required_text_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    auto folder = required_text_argument(call.arguments, "folder");
    if (!folder.ok())
        return folder.error();
    return path_changed(call, move_entry(call.state(), path.value(), folder.value()), Changed::Everywhere);
}

ToolOutcome rename_path(ToolCall const& call)
{
    auto path = required_text_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    auto name = required_path_argument(call.arguments, "name");
    if (!name.ok())
        return name.error();
    return path_changed(call, rename_entry(call.state(), path.value(), name.value()), Changed::Everywhere);
}

ToolOutcome archive_path(ToolCall const& call)
{
    auto path = required_text_argument(call.arguments, "path");
    if (!path.ok())
        return path.error();
    return path_changed(call, archive_requested(call.state(), path.value()), Changed::Everywhere, "archivedAt");
}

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
        ReadOnly::Yes, Gate::OpenProject, list_files, list_files_text },
    { 11, "read_text_file", "Read text file",
        "Read a text file (a script, notes, a plan) up to 2 MB. inReview is true while the user has not yet kept or reverted your last change to it.",
        path_only, ReadOnly::Yes, Gate::OpenProject, read_text_file },
    { 12, "write_text_file", "Write text file",
        "Create or replace a text file, creating its folders. Replacing a file that exists shows the user your change marked (Markdown like tracked changes, other text as a diff) to keep or revert; read the file again before changing it further. A file that exists but is not UTF-8 text, or is over 2 MB, is refused. Not for a timeline's metadata.json: use the timeline tools.",
        [] {
            return object_schema(properties({
                                     { "content", string_property() },
                                     { "path", string_property() },
                                 }),
                { "path", "content" });
        },
        ReadOnly::No, Gate::OpenProject, write_text_file },
    { 13, "create_folder", "Create folder",
        "Create a folder (and any missing parents). Not .archive at the project root, nor anything inside a root folder with that name in any letter case: that is the archive.",
        path_only, ReadOnly::No, Gate::OpenProject, create_folder },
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
        ReadOnly::No, Gate::OpenProject, import_media },
    { 15, "move_path", "Move",
        "Move a file or folder into another folder. A folder called .archive cannot be moved to the project root, where it would become the archive.",
        [] {
            return object_schema(properties({
                                     { "folder", destination_folder() },
                                     { "path", string_property() },
                                 }),
                { "path", "folder" });
        },
        ReadOnly::No, Gate::OpenProject, move_path },
    { 16, "rename_path", "Rename",
        "Rename a file or folder in place. A file or folder at the project root cannot be renamed to .archive: that is the archive.",
        [] {
            return object_schema(properties({
                                     { "name", string_property("The new name (one segment, no slashes).") },
                                     { "path", string_property() },
                                 }),
                { "path", "name" });
        },
        ReadOnly::No, Gate::OpenProject, rename_path },
    { 17, "archive_path", "Archive",
        "Move a file or folder into the project's .archive folder (the user can restore it). This is how to remove things.",
        path_only, ReadOnly::No, Gate::OpenProject, archive_path },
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
        ReadOnly::Yes, Gate::OpenProject, find_files, find_files_text },
};

}

std::span<ToolEntry const> file_tools()
{
    return entries;
}

}

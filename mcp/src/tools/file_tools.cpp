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
#include "tools/shared_arguments.h"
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

// The arguments, each declared once for the schema and the reading.
constexpr Whole<> depth { "depth", "Levels to descend. Default 2.", 1, max_depth };
constexpr Flag include_archive { "include_archive", "Include the .archive folder. Default false." };
constexpr Flag include_hidden { "include_hidden", "Include dot-files and dot-folders. Default false." };
constexpr Text<> listed_folder { "path", "Folder to list; empty for the project root." };
constexpr Text<Need::Required> query { "query", "Part of a name, e.g. \"dusk\" or \".mp4\"." };
constexpr Text<Need::Required> path { "path" };
constexpr Path<Need::Required> new_path { "path" };
constexpr Text<Need::Required> content { "content" };
constexpr std::string_view destination_text = "Destination folder; empty for the root.";
constexpr Path<Need::Required> import_folder { "folder", destination_text };
constexpr Path<> import_name { "name", "File name to use; numbered if taken." };
constexpr Text<Need::Required> move_folder { "folder", destination_text };
constexpr Path<Need::Required> new_name { "name", "The new name (one segment, no slashes)." };

IncludeHidden include_hidden_flag(ToolCall const& call)
{
    return include_hidden.read(call.arguments) ? IncludeHidden::Yes : IncludeHidden::No;
}

IncludeArchive include_archive_flag(ToolCall const& call)
{
    return include_archive.read(call.arguments) ? IncludeArchive::Yes : IncludeArchive::No;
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
    auto levels = default_depth;
    if (auto given = depth.read(call.arguments))
        levels = std::clamp<std::uint64_t>(*given, 1, max_depth);
    auto const folder = listed_folder.read(call.arguments).value_or("");
    auto const hidden = include_hidden_flag(call);
    auto const archive = include_archive_flag(call);
    return walk_files(call.state(), folder, levels, hidden, archive);
}

WrittenOutcome list_files(ToolCall const& call)
{
    return entries_text(listed_files(call));
}

Expected<Result<std::vector<Entry>>, ToolError> found_files(ToolCall const& call)
{
    auto text = query.read(call.arguments);
    if (!text.ok())
        return text.error();
    auto const hidden = include_hidden_flag(call);
    auto const archive = include_archive_flag(call);
    return search_files(call.state(), text.value(), hidden, archive);
}

WrittenOutcome find_files(ToolCall const& call)
{
    auto found = found_files(call);
    if (!found.ok())
        return found.error();
    return entries_text(std::move(found).value());
}

ToolOutcome read_text_file(ToolCall const& call)
{
    auto file = path.read(call.arguments);
    if (!file.ok())
        return file.error();
    auto text = read_text(call.state(), file.value());
    if (!text.ok())
        return tool_error(text.error());
    auto baseline = read_review_baseline(call.state(), file.value());
    if (!baseline.ok())
        return tool_error(baseline.error());
    json::Value answer = json::Value::object();
    answer.push("content", json::Value(std::move(text).value()));
    answer.push("inReview", json::Value(baseline.value().has_value()));
    // As the agent wrote it, "./" and all.
    answer.push("path", json::Value(file.value()));
    return answer;
}

ToolOutcome write_text_file(ToolCall const& call)
{
    auto file = new_path.read(call.arguments);
    if (!file.ok())
        return file.error();
    auto text = content.read(call.arguments);
    if (!text.ok())
        return text.error();
    auto written = agent_write_text(call.state(), file.value(), text.value());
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
    auto folder = new_path.read(call.arguments);
    if (!folder.ok())
        return folder.error();
    return path_changed(call, prepare_folder(call.state(), folder.value()), Changed::ThePath);
}

ToolOutcome import_media(ToolCall const& call)
{
    auto from = source.read(call.arguments);
    if (!from.ok())
        return from.error();
    auto folder = import_folder.read(call.arguments);
    if (!folder.ok())
        return folder.error();
    auto const name = import_name.read(call.arguments);
    if (!name.ok())
        return name.error();
    auto imported = import_media_source(call.gated_project(), from.value(), folder.value(), name.value());
    if (!imported.ok())
        return tool_error(imported.error());
    return path_changed(call, std::move(imported.value().path), Changed::ThePath);
}

ToolOutcome move_path(ToolCall const& call)
{
    auto moved = path.read(call.arguments);
    if (!moved.ok())
        return moved.error();
    auto folder = move_folder.read(call.arguments);
    if (!folder.ok())
        return folder.error();
    return path_changed(call, move_entry(call.state(), moved.value(), folder.value()), Changed::Everywhere);
}

ToolOutcome rename_path(ToolCall const& call)
{
    auto renamed = path.read(call.arguments);
    if (!renamed.ok())
        return renamed.error();
    auto name = new_name.read(call.arguments);
    if (!name.ok())
        return name.error();
    return path_changed(call, rename_entry(call.state(), renamed.value(), name.value()), Changed::Everywhere);
}

ToolOutcome archive_path(ToolCall const& call)
{
    auto archived = path.read(call.arguments);
    if (!archived.ok())
        return archived.error();
    return path_changed(call, archive_requested(call.state(), archived.value()), Changed::Everywhere, "archivedAt");
}

constexpr ToolEntry entries[] = {
    { "list_files", "List files",
        "Files and folders under a folder. Timelines are listed with kind \"timeline\", recordings with kind \"recording\".",
        schema_of<depth, include_archive, include_hidden, listed_folder>, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, list_files },
    { "read_text_file", "Read text file",
        "Read a text file (a script, notes, a plan) up to 2 MB. inReview is true while the user has not yet kept or reverted your last change to it.",
        schema_of<path>, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, read_text_file },
    { "write_text_file", "Write text file",
        "Create or replace a text file, creating its folders. Replacing a file that exists shows the user your change marked (Markdown like tracked changes, other text as a diff) to keep or revert; read the file again before changing it further. A file that exists but is not UTF-8 text, or is over 2 MB, is refused. Not for a timeline's metadata.json: use the timeline tools.",
        schema_of<new_path, content>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, write_text_file },
    { "create_folder", "Create folder",
        "Create a folder (and any missing parents). Not .archive at the project root, nor anything inside a root folder with that name in any letter case: that is the archive.",
        schema_of<new_path>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, create_folder },
    { "import_media", "Import media",
        "Copy, download or decode a file into a project folder. Answers its project path.",
        schema_of<source, import_folder, import_name>, ReadOnly::No, Destructive::No, OpenWorld::Yes, Gate::OpenProject, import_media },
    { "move_path", "Move",
        "Move a file or folder into another folder. A folder called .archive cannot be moved to the project root, where it would become the archive.",
        schema_of<path, move_folder>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, move_path },
    { "rename_path", "Rename",
        "Rename a file or folder in place. A file or folder at the project root cannot be renamed to .archive: that is the archive.",
        schema_of<path, new_name>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, rename_path },
    { "archive_path", "Archive",
        "Move a file or folder into the project's .archive folder (the user can restore it). This is how to remove things.",
        schema_of<path>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, archive_path },
};

// find_files sits apart in the catalogue, after the part tools.
constexpr ToolEntry search_entries[] = {
    { "find_files", "Find files",
        "Files and folders anywhere in the project whose name contains the query (ignoring case), names starting with it first, at most 200.",
        schema_of<include_archive, include_hidden, query>, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, find_files },
};

}

std::span<ToolEntry const> file_tools()
{
    return entries;
}

std::span<ToolEntry const> search_tools()
{
    return search_entries;
}

}

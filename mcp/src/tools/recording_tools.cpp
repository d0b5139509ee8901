// The recording tools: creating and listing recordings, reading one, and
// adding, changing, moving and removing its lines and keeping its takes.
// No tool records audio: the user records takes in the window.

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "json/json.h"
#include "project/manifest.h"
#include "project/project.h"
#include "services/project_scan.h"
#include "services/project_setup.h"
#include "recording/recording_changes.h"
#include "recording/recording_store.h"
#include "store/store_names.h"
#include "tools/object_arguments.h"
#include "tools/tool_groups.h"
#include "util/white_space.h"
#include "util/utf8.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

// The arguments, each declared once for the schema and the reading (the
// line object's members in object_arguments.h).
constexpr Path<> parent_folder { "folder", "Folder to create it in (made if missing); empty for the root." };
constexpr std::string_view lines_text = "The lines to read, in order.";
constexpr List<> first_lines { "lines", lines_text, line_object };
constexpr List<Need::Required> lines { "lines", lines_text, line_object };
constexpr Path<Need::Required> recording_name { "name", "The recording's name, e.g. \"Narration\"." };
constexpr Whole<> first_index { "index", "Where the first goes, 0 for first. Default: the end." };
constexpr Text<> new_direction { "direction" };
constexpr Text<> new_text { "text" };
constexpr Text<> new_title { "title" };
constexpr Whole<Need::Required> new_index { "index", "Its new place, 0 for first.", 0, {}, IndexRefusal::Required };
constexpr Flag kept { "kept", "Default true." };
constexpr Text<Need::Required> take_id { "take_id", "A take id from get_recording, e.g. \"take-4\"." };

json::Value optional_text(std::optional<std::string> const& text)
{
    return text ? json::Value(*text) : json::Value();
}

json::Value take_json(Project const& project, std::string_view folder, Take const& take, Line const& line)
{
    auto const path = folder.empty() ? take.path : std::string(folder) + "/" + take.path;
    json::Value object = json::Value::object();
    object.push("absolutePath", json::Value(utf8::lossy(absolute_path(project.root(), path))));
    object.push("duration", json::Value(take.duration));
    object.push("id", json::Value(take.id));
    object.push("kept", json::Value(take.kept));
    object.push("path", json::Value(path));
    object.push("recordedAt", json::Value(take.recorded_at));
    object.push("scriptChanged", json::Value(take.text != line.text));
    object.push("text", json::Value(take.text));
    return object;
}

// {"id", "lines", "linesKept", "recording"}: every line with its takes, the
// takes' project and absolute paths, and which of them the user kept.
json::Value recording_answer(Project const& project, std::string_view folder, Recording const& recording)
{
    json::Value lines = json::Value::array();
    std::uint64_t lines_kept = 0;
    for (auto const& line : recording.lines) {
        json::Value kept = json::Value::array();
        json::Value takes = json::Value::array();
        for (auto const& take : line.takes) {
            if (take.kept)
                kept.push(json::Value(take.id));
            takes.push(take_json(project, folder, take, line));
        }
        if (!kept.as_array().empty())
            ++lines_kept;
        json::Value object = json::Value::object();
        object.push("direction", optional_text(line.direction));
        object.push("id", json::Value(line.id));
        object.push("kept", std::move(kept));
        object.push("takes", std::move(takes));
        object.push("text", json::Value(line.text));
        object.push("title", optional_text(line.title));
        lines.push(std::move(object));
    }
    json::Value answer = json::Value::object();
    answer.push("id", json::Value(recording.id));
    answer.push("lines", std::move(lines));
    answer.push("linesKept", json::Value(lines_kept));
    answer.push("recording", json::Value(folder));
    return answer;
}

// Element k of `lines` as an addLine at index + k (held at the largest
// index rather than wrapping), or the element's refusal.
Expected<AddLine, ToolError> read_script_line(json::Value const& element, std::size_t k, std::optional<std::uint64_t> index)
{
    auto const position = "lines[" + std::to_string(k) + "]";
    if (!element.is_object())
        return ToolError { position + " must be an object" };
    auto text = line_text.read(element);
    if (!text.ok())
        return ToolError { position + ": " + text.error().message };
    if (trim_white_space(text.value()).empty())
        return ToolError { position + " has no words to read; nothing was added" };
    AddLine line;
    if (index) {
        constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
        line.index = k > largest - *index ? largest : *index + k;
    }
    line.title = line_title.read_owned(element);
    line.text = std::string(text.value());
    line.direction = line_direction.read_owned(element);
    return line;
}

// Every element is read before the recording is touched, so a refused one
// leaves it as it was.
Expected<std::vector<AddLine>, ToolError> read_script_lines(json::Value const* given, std::optional<std::uint64_t> index)
{
    auto const* lines = given;
    if (!lines || !lines->is_array())
        return ToolError { "\"lines\" must be a list of lines" };
    std::vector<AddLine> operations;
    operations.reserve(lines->as_array().size());
    for (std::size_t k = 0; k < lines->as_array().size(); ++k) {
        auto line = read_script_line(lines->as_array()[k], k, index);
        if (!line.ok())
            return line.error();
        operations.push_back(std::move(line).value());
    }
    return operations;
}

// The `recording` argument as the folder it names.
Expected<std::string, ToolError> recording_folder(ToolCall const& call)
{
    auto recording = recording_path.read(call.arguments);
    if (!recording.ok())
        return recording.error();
    auto folder = resolve_recording_folder(call.state(), recording.value());
    if (!folder.ok())
        return tool_error(folder.error());
    return std::move(folder).value();
}

// Tells the window the recording changed, then answers it.
ToolOutcome recording_changed(ToolCall const& call, std::string const& folder, Recording const& recording)
{
    call.bridge.notify_files_changed({ folder });
    return recording_answer(call.gated_project(), folder, recording);
}

ToolOutcome edited(ToolCall const& call, std::string const& folder, RecordingOp const& op)
{
    auto edit = edit_recording(call.state(), folder, op);
    if (!edit.ok())
        return tool_error(edit.error());
    return recording_changed(call, folder, edit.value().recording);
}

ToolOutcome create_recording(ToolCall const& call)
{
    auto name = recording_name.read(call.arguments);
    if (!name.ok())
        return name.error();
    std::vector<AddLine> script;
    if (auto const* given = first_lines.read(call.arguments)) {
        auto read = read_script_lines(given, std::nullopt);
        if (!read.ok())
            return read.error();
        script = std::move(read).value();
    }
    auto folder = parent_folder.read(call.arguments);
    if (!folder.ok())
        return folder.error();
    std::string parent;
    if (auto given = folder.value(); given && !trim_white_space(*given).empty()) {
        auto prepared = prepare_folder(call.state(), *given);
        if (!prepared.ok())
            return tool_error(prepared.error());
        parent = std::move(prepared).value();
    }
    auto created = create_recording_folder(call.state(), parent, name.value());
    if (!created.ok())
        return tool_error(created.error());
    auto batch = apply_line_batch(call.state(), created.value(), script);
    if (!batch.ok())
        return tool_error(batch.error());
    return recording_changed(call, created.value(), batch.value().recording);
}

ToolOutcome list_recordings(ToolCall const& call)
{
    auto found = find_recordings(call.state());
    if (!found.ok())
        return tool_error(found.error());
    json::Value paths = json::Value::array();
    for (auto const& entry : found.value())
        paths.push(json::Value(entry.path));
    json::Value answer = json::Value::object();
    answer.push("recordings", std::move(paths));
    return answer;
}

ToolOutcome get_recording(ToolCall const& call)
{
    auto folder = recording_folder(call);
    if (!folder.ok())
        return folder.error();
    auto recording = load_resolved_recording(*call.state().store, folder.value());
    if (!recording.ok())
        return tool_error(recording.error());
    return recording_answer(call.gated_project(), folder.value(), recording.value());
}

ToolOutcome add_lines(ToolCall const& call)
{
    auto folder = recording_folder(call);
    if (!folder.ok())
        return folder.error();
    auto added = read_script_lines(lines.read(call.arguments), first_index.read(call.arguments));
    if (!added.ok())
        return added.error();
    auto batch = apply_line_batch(call.state(), folder.value(), added.value());
    if (!batch.ok())
        return tool_error(batch.error());
    call.bridge.notify_files_changed({ folder.value() });
    json::Value ids = json::Value::array();
    for (auto& id : batch.value().line_ids)
        ids.push(json::Value(std::move(id)));
    json::Value answer = json::Value::object();
    answer.push("lineIds", std::move(ids));
    answer.push("lines", json::Value(static_cast<std::uint64_t>(batch.value().recording.lines.size())));
    answer.push("recording", json::Value(folder.value()));
    return answer;
}

// What a single edit works on: the `recording` argument resolved, then the
// line's or take's id, `item`.
struct EditTarget {
    std::string folder;
    std::string id;
};

Expected<EditTarget, ToolError> edit_target(ToolCall const& call, Text<Need::Required> const& item)
{
    auto folder = recording_folder(call);
    if (!folder.ok())
        return folder.error();
    auto id = item.read(call.arguments);
    if (!id.ok())
        return id.error();
    return EditTarget { std::move(folder).value(), std::string(id.value()) };
}

ToolOutcome update_line(ToolCall const& call)
{
    auto target = edit_target(call, line_id);
    if (!target.ok())
        return target.error();
    auto const& [folder, id] = target.value();
    return edited(call, folder,
        UpdateLine { id, new_title.read_owned(call.arguments), new_text.read_owned(call.arguments),
            new_direction.read_owned(call.arguments) });
}

ToolOutcome move_line(ToolCall const& call)
{
    auto target = edit_target(call, line_id);
    if (!target.ok())
        return target.error();
    auto index = new_index.read(call.arguments);
    if (!index.ok())
        return index.error();
    auto const& [folder, id] = target.value();
    return edited(call, folder, MoveLine { id, index.value() });
}

ToolOutcome remove_line(ToolCall const& call)
{
    auto target = edit_target(call, line_id);
    if (!target.ok())
        return target.error();
    auto const& [folder, id] = target.value();
    return edited(call, folder, RemoveLine { id });
}

ToolOutcome keep_take(ToolCall const& call)
{
    auto target = edit_target(call, take_id);
    if (!target.ok())
        return target.error();
    // Only an explicit false stops keeping; the button's default is to keep.
    bool const keep = kept.read_given(call.arguments).value_or(true);
    auto const& [folder, id] = target.value();
    return edited(call, folder, KeepTake { id, keep });
}

constexpr ToolEntry entries[] = {
    { "create_recording", "Create recording",
        "Create a recording: a folder holding a script for the user to read aloud, line by line, and the takes they record. Give the lines straight away, or add them later with add_lines.",
        schema_of<recording_name, parent_folder, first_lines>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, create_recording },
    { "list_recordings", "List recordings",
        "Every recording in the project.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, list_recordings },
    { "get_recording", "Get recording",
        "A recording's lines in order, and every take of each: its WAV (project path and absolute path), length in seconds, when it was recorded, the words it was read from (scriptChanged is true when the line has changed since), and whether the user kept it. Several kept takes of a line are its parts, in order.",
        schema_of<recording_path>,
        ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, get_recording },
    { "add_lines", "Add lines",
        "Add lines to read to a recording, in order, as one change. All or nothing: a line with no words stops the whole call.",
        schema_of<recording_path, lines, first_index>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, add_lines },
    { "update_line", "Update line",
        "Change a line's words, title or direction. Takes already recorded keep the words they were read from. An empty title or direction clears it.",
        schema_of<recording_path, line_id, new_direction, new_text, new_title>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, update_line },
    { "move_line", "Move line",
        "Move a line to another place in the recording.",
        schema_of<recording_path, line_id, new_index>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, move_line },
    { "remove_line", "Remove line",
        "Take a line with no takes out of a recording. Its id is not used again. A line the user has recorded keeps its takes and cannot be removed.",
        schema_of<recording_path, line_id>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, remove_line },
    { "keep_take", "Keep take",
        "Keep a take, or with kept false, stop keeping it, as the user does with a take's Keep button. The file stays either way.",
        schema_of<recording_path, take_id, kept>,
        ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, keep_take },
};

}

std::span<ToolEntry const> recording_tools()
{
    return entries;
}

}

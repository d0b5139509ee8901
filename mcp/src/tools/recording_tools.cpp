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
#include "tools/arguments.h"
#include "tools/schema.h"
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

json::Value lines_property()
{
    return array_property(line_object(), "The lines to read, in order.");
}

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

std::optional<std::string> optional_owned_text(json::Value const& arguments, std::string_view key)
{
    if (auto text = optional_text_argument(arguments, key))
        return std::string(*text);
    return std::nullopt;
}

// Element k of `lines` as an addLine at index + k (held at the largest
// index rather than wrapping), or the element's refusal.
Expected<AddLine, ToolError> read_script_line(json::Value const& element, std::size_t k, std::optional<std::uint64_t> index)
{
    auto const position = "lines[" + std::to_string(k) + "]";
    if (!element.is_object())
        return ToolError { position + " must be an object" };
    auto text = required_text_argument(element, "text");
    if (!text.ok())
        return ToolError { position + ": " + text.error().message };
    if (trim_white_space(text.value()).empty())
        return ToolError { position + " has no words to read; nothing was added" };
    AddLine line;
    if (index) {
        constexpr auto largest = std::numeric_limits<std::uint64_t>::max();
        line.index = k > largest - *index ? largest : *index + k;
    }
    line.title = optional_owned_text(element, "title");
    line.text = std::string(text.value());
    line.direction = optional_owned_text(element, "direction");
    return line;
}

// Every element is read before the recording is touched, so a refused one
// leaves it as it was.
Expected<std::vector<AddLine>, ToolError> read_script_lines(json::Value const& arguments, std::optional<std::uint64_t> index)
{
    auto const* lines = arguments.find("lines");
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
    auto recording = required_text_argument(call.arguments, "recording");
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
    auto name = required_path_argument(call.arguments, "name");
    if (!name.ok())
        return name.error();
    std::vector<AddLine> lines;
    if (call.arguments.find("lines")) {
        auto read = read_script_lines(call.arguments, std::nullopt);
        if (!read.ok())
            return read.error();
        lines = std::move(read).value();
    }
    auto folder = optional_path_argument(call.arguments, "folder");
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
    auto batch = apply_line_batch(call.state(), created.value(), lines);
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
    auto lines = read_script_lines(call.arguments, read_optional_index(call.arguments));
    if (!lines.ok())
        return lines.error();
    auto batch = apply_line_batch(call.state(), folder.value(), lines.value());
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
// line's or take's id under `key`.
struct EditTarget {
    std::string folder;
    std::string id;
};

Expected<EditTarget, ToolError> edit_target(ToolCall const& call, std::string_view key)
{
    auto folder = recording_folder(call);
    if (!folder.ok())
        return folder.error();
    auto id = required_text_argument(call.arguments, key);
    if (!id.ok())
        return id.error();
    return EditTarget { std::move(folder).value(), std::string(id.value()) };
}

ToolOutcome update_line(ToolCall const& call)
{
    auto target = edit_target(call, "line_id");
    if (!target.ok())
        return target.error();
    auto const& [folder, line_id] = target.value();
    return edited(call, folder,
        UpdateLine { line_id, optional_owned_text(call.arguments, "title"), optional_owned_text(call.arguments, "text"),
            optional_owned_text(call.arguments, "direction") });
}

ToolOutcome move_line(ToolCall const& call)
{
    auto target = edit_target(call, "line_id");
    if (!target.ok())
        return target.error();
    auto index = required_index(call.arguments, IndexRefusal::Required);
    if (!index.ok())
        return index.error();
    auto const& [folder, line_id] = target.value();
    return edited(call, folder, MoveLine { line_id, index.value() });
}

ToolOutcome remove_line(ToolCall const& call)
{
    auto target = edit_target(call, "line_id");
    if (!target.ok())
        return target.error();
    auto const& [folder, line_id] = target.value();
    return edited(call, folder, RemoveLine { line_id });
}

ToolOutcome keep_take(ToolCall const& call)
{
    auto target = edit_target(call, "take_id");
    if (!target.ok())
        return target.error();
    // Only an explicit false stops keeping; the button's default is to keep.
    auto const* kept = call.arguments.find("kept");
    bool const keep = !(kept && kept->is_bool() && !kept->as_bool());
    auto const& [folder, take_id] = target.value();
    return edited(call, folder, KeepTake { take_id, keep });
}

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
        ReadOnly::No, Gate::OpenProject, create_recording },
    { 37, "list_recordings", "List recordings",
        "Every recording in the project.",
        no_arguments, ReadOnly::Yes, Gate::OpenProject, list_recordings },
    { 38, "get_recording", "Get recording",
        "A recording's lines in order, and every take of each: its WAV (project path and absolute path), length in seconds, when it was recorded, the words it was read from (scriptChanged is true when the line has changed since), and whether the user kept it. Several kept takes of a line are its parts, in order.",
        [] { return object_schema(properties({ { "recording", recording_property() } }), { "recording" }); },
        ReadOnly::Yes, Gate::OpenProject, get_recording },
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
        ReadOnly::No, Gate::OpenProject, add_lines },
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
        ReadOnly::No, Gate::OpenProject, update_line },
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
        ReadOnly::No, Gate::OpenProject, move_line },
    { 42, "remove_line", "Remove line",
        "Take a line with no takes out of a recording. Its id is not used again. A line the user has recorded keeps its takes and cannot be removed.",
        [] {
            return object_schema(properties({
                                     { "line_id", line_id_property() },
                                     { "recording", recording_property() },
                                 }),
                { "recording", "line_id" });
        },
        ReadOnly::No, Gate::OpenProject, remove_line },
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
        ReadOnly::No, Gate::OpenProject, keep_take },
};

}

std::span<ToolEntry const> recording_tools()
{
    return entries;
}

}

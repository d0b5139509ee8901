#include "recording/recording_changes.h"

#include "paths/paths.h"
#include "recording/recording_store.h"
#include "store/store_names.h"
#include "util/white_space.h"

#include <cmath>
#include <mutex>
#include <type_traits>
#include <utility>

namespace tarnwick {

namespace {

constexpr std::string_view takes_folder = "takes";
constexpr std::string_view orphan_take_name = "take.wav";

std::string take_file_name(std::uint64_t number)
{
    auto digits = std::to_string(number);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return "take-" + digits + ".wav";
}

// The file's path relative to the recording folder.
std::string path_in_folder(std::string_view file, std::string_view folder)
{
    if (folder.empty() || !file.starts_with(folder))
        return std::string(file);
    auto rest = file.substr(folder.size());
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    return std::string(rest);
}

// Takes are never written into the archive: besides the names the archive
// reserves, a path inside ".archive" itself is refused, so an archived
// recording takes no new take.
Result<void> refuse_archive(std::string_view file)
{
    auto reserved = check_not_archive(file);
    if (!reserved.ok())
        return reserved;
    auto first_part = file.substr(0, file.find('/'));
    if (first_part == archive_folder)
        return CoreError::archive_reserved(first_part);
    return {};
}

bool usable_duration(double duration)
{
    return std::isfinite(duration) && duration > 0.0;
}

// Removing a take file that could not be recorded is best effort: the
// caller's error is the one worth reporting.
void discard_take_file(Store const& store, std::string_view file)
{
    auto removed = store.remove(file);
    (void)removed;
}

// Resolves and loads the recording under the recording lock, lets
// `change` edit it and saves it when the change was accepted.
template<typename Change>
auto change_recording(ProjectState& state, std::string_view path, Change const& change)
    -> Result<std::pair<Recording, typename std::invoke_result_t<Change, Recording&>::ValueType>>
{
    auto const& store = *state.store;
    std::lock_guard lock(state.recording_lock);
    auto folder = resolve_recording_folder(store, path);
    if (!folder.ok())
        return folder.error();
    auto recording = load_resolved_recording(store, folder.value());
    if (!recording.ok())
        return recording.error();

    auto changed = change(recording.value());
    if (!changed.ok())
        return CoreError(std::move(changed.error()));
    auto written = write_recording_json(store, folder.value(), recording.value());
    if (!written.ok())
        return written.error();
    return std::pair { std::move(recording.value()), std::move(changed.value()) };
}

}

Result<RecordingEdit> edit_recording(ProjectState& state, std::string_view path, RecordingOp const& op)
{
    auto edited = change_recording(state, path, [&](Recording& recording) { return apply_recording_op(recording, op); });
    if (!edited.ok())
        return edited.error();
    auto& [recording, applied] = edited.value();
    return RecordingEdit { std::move(recording), std::move(applied) };
}

Result<LineBatch> apply_line_batch(ProjectState& state, std::string_view path, std::vector<AddLine> const& lines)
{
    auto added = change_recording(state, path, [&](Recording& recording) -> Expected<std::vector<std::string>, RecordingEditError> {
        // A refused line leaves the recording unsaved, so the lines before
        // it need no undoing here.
        std::vector<std::string> ids;
        ids.reserve(lines.size());
        for (auto const& line : lines) {
            auto applied = apply_recording_op(recording, RecordingOp { line });
            if (!applied.ok())
                return std::move(applied.error());
            ids.emplace_back(applied.value().id());
        }
        return ids;
    });
    if (!added.ok())
        return added.error();
    auto& [recording, ids] = added.value();
    return LineBatch { std::move(recording), std::move(ids) };
}

std::string free_take_path(ProjectState const& state, std::string_view take_folder, std::uint64_t first)
{
    auto const& store = *state.store;
    for (auto number = first;; ++number) {
        auto name = take_file_name(number);
        if (store.kind(join_rel(take_folder, name)) == PathKind::Missing)
            return name;
    }
}

Result<RecordingApplied> save_recording(ProjectState const& state, std::string_view folder,
    Recording const& recording, std::string take_id)
{
    auto written = write_recording_json(*state.store, folder, recording);
    if (!written.ok())
        return written.error();
    return RecordingApplied::take(std::move(take_id));
}

Result<RecordingEdit> add_take(ProjectState& state, std::string_view path, std::string_view line_id,
    std::string_view audio, TakeInput input)
{
    auto const& store = *state.store;
    if (audio.empty() || !usable_duration(input.duration))
        return CoreError(RecordingEditError(RecordingEditError::TakeTooShort {}));
    // The line id names a folder on disk.
    auto usable = check_name(line_id);
    if (!usable.ok())
        return CoreError(std::move(usable.error()));

    std::lock_guard lock(state.recording_lock);
    auto folder = resolve_recording_folder(store, path);
    if (!folder.ok())
        return folder.error();
    auto recording = load_resolved_recording(store, folder.value());
    if (!recording.ok())
        return recording.error();
    auto& lines = recording.value().lines;

    auto requested_folder = join_rel(join_rel(folder.value(), takes_folder), line_id);
    std::string name(orphan_take_name);
    if (auto const* line = find_line(lines, line_id))
        name = free_take_path(state, requested_folder, static_cast<std::uint64_t>(line->takes.size()) + 1);

    auto take_folder = normalize_rel_path(requested_folder);
    if (!take_folder.ok())
        return CoreError(std::move(take_folder.error()));
    auto archived = refuse_archive(join_rel(take_folder.value(), trim_white_space(name)));
    if (!archived.ok())
        return archived.error();
    if (store.kind(take_folder.value()) == PathKind::File)
        return CoreError::not_folder(take_folder.value());
    auto created = store.create_dir_all(take_folder.value());
    if (!created.ok())
        return io_error_to_core(created.error());

    auto file = join_rel(take_folder.value(), unique_name(store, take_folder.value(), name));
    auto written = store.write(file, audio);
    if (!written.ok())
        return io_error_to_core(written.error());

    if (!find_line(lines, line_id))
        return CoreError::take_orphaned(line_id, file);

    input.path = path_in_folder(file, folder.value());
    auto take_id = append_take(lines, line_id, std::move(input));
    if (!take_id.ok()) {
        discard_take_file(store, file);
        return CoreError(std::move(take_id.error()));
    }
    auto applied = save_recording(state, folder.value(), recording.value(), std::move(take_id.value()));
    if (!applied.ok()) {
        discard_take_file(store, file);
        return applied.error();
    }
    return RecordingEdit { std::move(recording.value()), std::move(applied.value()) };
}

}

#include "recording/recording_store.h"

#include "paths/paths.h"
#include "project/entry.h"
#include "recording/recording_json.h"

#include <utility>

namespace tarnwick {

namespace {

constexpr std::string_view document_name = "metadata.json";

}

std::string recording_file_path(std::string_view folder)
{
    return join_rel(folder, document_name);
}

Result<std::string> resolve_recording_folder(Store const& store, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(std::move(normalized.error()));
    auto folder = std::move(normalized.value());
    if (file_name_of(folder) == document_name)
        folder = parent_rel(folder);

    if (store.kind(folder) == PathKind::Missing)
        return CoreError::missing(folder);
    if (read_file_type(store, folder) != "recording")
        return CoreError::not_recording(folder);
    return folder;
}

Result<Recording> load_recording(Store const& store, std::string_view path)
{
    auto folder = resolve_recording_folder(store, path);
    if (!folder.ok())
        return folder.error();
    return load_resolved_recording(store, folder.value());
}

Result<Recording> load_resolved_recording(Store const& store, std::string_view folder)
{
    auto bytes = store.read(recording_file_path(folder));
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    auto recording = parse_recording(bytes.value());
    if (!recording.ok())
        return CoreError(std::move(recording.error()));
    return std::move(recording.value());
}

Result<void> write_recording_json(Store const& store, std::string_view folder, Recording const& recording)
{
    auto written = store.write(recording_file_path(folder), recording_json_text(recording));
    if (!written.ok())
        return io_error_to_core(written.error());
    return {};
}

Result<std::string> resolve_recording_folder(ProjectState const& state, std::string_view path)
{
    return resolve_recording_folder(*state.store, path);
}

Result<Recording> load_recording(ProjectState const& state, std::string_view path)
{
    return load_recording(*state.store, path);
}

}

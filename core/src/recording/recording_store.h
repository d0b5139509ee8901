#pragma once

// Finding, loading and saving a recording folder's metadata.json through
// the project's store. Loading takes no lock; callers that load, change and
// save hold the project's recording lock for the whole sequence.

#include "error/core_error.h"
#include "project/project.h"
#include "recording/recording.h"
#include "store/store.h"

#include <string>
#include <string_view>

namespace tarnwick {

// "{folder}/metadata.json", or "metadata.json" for the project root.
[[nodiscard]] std::string recording_file_path(std::string_view folder);

// The normalised project path of the recording folder a request names; a
// trailing "metadata.json" names its folder. Fails with CoreError::Path for
// a path outside the project, Missing when the folder does not exist, and
// NotRecording when its metadata.json is absent, unreadable or not of type
// "recording".
[[nodiscard]] Result<std::string> resolve_recording_folder(Store const& store, std::string_view path);
[[nodiscard]] Result<std::string> resolve_recording_folder(ProjectState const& state, std::string_view path);

// Resolves the folder (an already resolved folder passes unchanged), reads
// and decodes its document. A read failure is CoreError::Io; a bad document
// is RecordingLoadFailed. Writes nothing.
[[nodiscard]] Result<Recording> load_recording(Store const& store, std::string_view path);
[[nodiscard]] Result<Recording> load_recording(ProjectState const& state, std::string_view path);

// Reads and decodes the document of a folder exactly as
// resolve_recording_folder answered it, without resolving it again: a
// recording folder that is itself named "metadata.json" would otherwise be
// taken for its parent's document.
[[nodiscard]] Result<Recording> load_resolved_recording(Store const& store, std::string_view folder);

// Replaces the folder's metadata.json with the pretty text of `recording`.
// A failed write is CoreError::Io and leaves the previous file.
[[nodiscard]] Result<void> write_recording_json(Store const& store, std::string_view folder, Recording const& recording);

}

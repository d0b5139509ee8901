#pragma once

// The load-change-save sequences on a recording folder: one script edit,
// and a new take with its audio file. Each runs under the project's
// recording lock, which serialises every change of any of its recordings.

#include "error/core_error.h"
#include "project/project.h"
#include "recording/apply_recording_op.h"
#include "recording/recording.h"
#include "recording/recording_edit.h"
#include "recording/recording_op.h"
#include "store/store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Resolves and loads the recording, applies `op` and saves it (also when it
// changed nothing). A refused edit is CoreError::RecordingEditFailed and
// writes nothing; resolve, load and write errors are answered unchanged.
[[nodiscard]] Result<RecordingEdit> edit_recording(ProjectState& state, std::string_view path, RecordingOp const& op);

struct LineBatch {
    Recording recording;
    // The ids of the added lines, in the order given.
    std::vector<std::string> line_ids;
};

// Adds the lines in order as one change: under the recording lock it
// resolves and loads the recording, applies every addLine and saves once,
// also when there are none. The first refused line ends it with
// CoreError::RecordingEditFailed and nothing is written; resolve, load and
// write errors are answered unchanged.
[[nodiscard]] Result<LineBatch> apply_line_batch(ProjectState& state, std::string_view path, std::vector<AddLine> const& lines);

// The first of "take-{n:02}.wav", n = first, first + 1, ... with nothing
// (file or folder) at that name in `take_folder`. The name alone.
[[nodiscard]] std::string free_take_path(ProjectState const& state, std::string_view take_folder, std::uint64_t first);

// Writes the recording into its folder; answers the kind take with `take_id`.
[[nodiscard]] Result<RecordingApplied> save_recording(ProjectState const& state, std::string_view folder,
    Recording const& recording, std::string take_id);

// Files `audio` (the decoded take file, stored byte for byte) under
// "takes/{line_id}" of the recording folder and appends its take to the
// line. `input.path` is filled in here. Refuses empty audio or a duration
// that is not finite and above 0 (TakeTooShort) and a line id that is not a
// usable folder name (CoreError::Path) before anything is locked or written.
// For a line that is not in the recording the audio is kept as "take.wav"
// (or its free variant) and the answer is CoreError::TakeOrphaned naming
// that file; when the take cannot be appended or saved the file is removed.
[[nodiscard]] Result<RecordingEdit> add_take(ProjectState& state, std::string_view path, std::string_view line_id, std::string_view audio, TakeInput input);

}

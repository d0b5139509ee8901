#pragma once

// The window's recording requests: loading a recording, one script edit,
// and a new take sent as base64 WAV text. The work itself is the recording
// module's; these turn the request into its call and its result into the
// JSON answer (generic objects, keys in ascending order).

#include "error/core_error.h"
#include "json/json.h"
#include "wire/project_request.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

// Recording.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::LoadRecording request);
// RecordingEdit.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::EditRecording request);
// RecordingEdit with {"kind": "take", "id": the new take's id}. Audio that
// is not strict base64 is CoreError::Io ("the take's audio is not base64: "
// and the decoder's description) before anything is locked or written.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::AddTake request);

// The decoded bytes of a take's audio text, or the CoreError the window
// shows for text that is not strict base64.
[[nodiscard]] Result<std::vector<std::uint8_t>> decode_take_audio(std::string_view audio);

}

#pragma once

// The project requests whose handlers live with the operations they run
// (file moves and the archive, timelines and their history, recordings and
// takes). Each answers the request's JSON value or its CoreError; they are
// defined beside those operations' other request code.

#include "error/core_error.h"
#include "json/json.h"
#include "requests/project_request.h"

namespace tarnwick {

class ProjectState;

// Folder path as a string.
[[nodiscard]] Result<json::Value> handle_create_folder(ProjectState& state, ProjectRequest::CreateFolder request);
// New path as a string.
[[nodiscard]] Result<json::Value> handle_rename(ProjectState& state, ProjectRequest::Rename request);
[[nodiscard]] Result<json::Value> handle_move(ProjectState& state, ProjectRequest::Move request);
// The copy's path as a string.
[[nodiscard]] Result<json::Value> handle_duplicate(ProjectState& state, ProjectRequest::Duplicate request);
// The path inside the archive as a string.
[[nodiscard]] Result<json::Value> handle_archive(ProjectState& state, ProjectRequest::Archive request);
// The restored path as a string.
[[nodiscard]] Result<json::Value> handle_restore(ProjectState& state, ProjectRequest::Restore request);
// null.
[[nodiscard]] Result<json::Value> handle_delete_permanently(ProjectState& state, ProjectRequest::DeletePermanently request);
// The number of files and folders removed.
[[nodiscard]] Result<json::Value> handle_empty_archive(ProjectState& state, ProjectRequest::EmptyArchive request);
// The number of files and folders at and under the path.
[[nodiscard]] Result<json::Value> handle_count(ProjectState& state, ProjectRequest::Count request);
// Timeline.
[[nodiscard]] Result<json::Value> handle_load_timeline(ProjectState& state, ProjectRequest::LoadTimeline request);
// TimelineEdit.
[[nodiscard]] Result<json::Value> handle_edit_timeline(ProjectState& state, ProjectRequest::EditTimeline request);
// Timeline.
[[nodiscard]] Result<json::Value> handle_undo_timeline(ProjectState& state, ProjectRequest::UndoTimeline request);
[[nodiscard]] Result<json::Value> handle_redo_timeline(ProjectState& state, ProjectRequest::RedoTimeline request);
// HistoryDepth.
[[nodiscard]] Result<json::Value> handle_timeline_history(ProjectState& state, ProjectRequest::TimelineHistory request);
// Recording.
[[nodiscard]] Result<json::Value> handle_load_recording(ProjectState& state, ProjectRequest::LoadRecording request);
// RecordingEdit.
[[nodiscard]] Result<json::Value> handle_edit_recording(ProjectState& state, ProjectRequest::EditRecording request);
[[nodiscard]] Result<json::Value> handle_add_take(ProjectState& state, ProjectRequest::AddTake request);

}

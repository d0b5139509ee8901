#pragma once

// The window's timeline requests: loading a timeline, one edit with its
// undo step, undo and redo, and the depth of the undo history. The work is
// the history module's; these turn the request into its call and its
// result into the JSON answer (generic objects, keys in ascending order).

#include "error/core_error.h"
#include "history/timeline_history.h"
#include "json/json.h"
#include "wire/project_request.h"

namespace tarnwick {

class ProjectState;

// Timeline.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::LoadTimeline request);
// TimelineEdit.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::EditTimeline request);
// Timeline: the one written back.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::UndoTimeline request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::RedoTimeline request);
// HistoryDepth.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::TimelineHistory request);

// {"applied": {"kind": ..., "id": ...}, "timeline": {...}}
[[nodiscard]] json::Value timeline_edit_json(TimelineEdit const& edit);

}

#pragma once

// The requests that read project files as text and settle the person's
// review of the agent's text changes. Each answers its JSON value or the
// service's CoreError unchanged.

#include "error/core_error.h"
#include "json/json.h"
#include "project/text_files.h"
#include "wire/project_request.h"

namespace tarnwick {

class ProjectState;

// readText: the text as a string; readReview: the baseline as a string,
// or null; keepChanges, revertChanges: null.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::ReadText request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::ReadReview request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::KeepChanges request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::RevertChanges request);

}

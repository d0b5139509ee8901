#pragma once

// The files panel's requests on the open project. Each answers its JSON
// value or the service's CoreError unchanged.

#include "error/core_error.h"
#include "json/json.h"
#include "services/file_operations.h"
#include "wire/project_request.h"

namespace tarnwick {

class ProjectState;

// list: the folder's entries as an array of entry objects; the others: the
// path made (the new folder, the new path, the copy) as a string.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::List request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::CreateFolder request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Rename request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Move request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Duplicate request);

}

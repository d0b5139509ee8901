#pragma once

// The pages request and the viewing of one page. Each answers its JSON
// value or the service's CoreError unchanged.

#include "error/core_error.h"
#include "json/json.h"
#include "services/pages.h"
#include "wire/project_request.h"

namespace tarnwick {

class ProjectState;

// pages_to_json of the pages; page_seen_to_json of the viewing.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Pages request);
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::SeePage request);

}

#pragma once

// The search request; it answers its JSON value or the service's
// CoreError unchanged.

#include "error/core_error.h"
#include "json/json.h"
#include "services/search.h"
#include "wire/project_request.h"

namespace tarnwick {

class ProjectState;

// The hits as an array of entry objects.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Search request);

}

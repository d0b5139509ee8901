#pragma once

// The one entry through which the window and the agent tools run project
// requests: it picks the handler by the request's kind and turns the
// handler's value into the request's JSON answer. It keeps no state; every
// check, lock and effect belongs to the handlers.

#include "error/core_error.h"
#include "error/text_error.h"
#include "json/json.h"
#include "util/expected.h"
#include "wire/project_request.h"

#include <string>
#include <string_view>

namespace tarnwick {

class Project;
class ProjectState;

// The handler's answer, objects with their keys in ascending byte order, or
// its CoreError unchanged.
[[nodiscard]] Result<json::Value> handle_project_request(ProjectRequest request, ProjectState& state);

// Why a request text got no answer: the text shown to the person.
using RequestFailure = TextError;

// JSON text in, compact JSON text out. Fails with the decoder's text for a
// request that does not decode (the JSON reader's message and position for
// text that is not JSON), before the project is touched, or with the
// handler's CoreError message.
[[nodiscard]] Expected<std::string, RequestFailure> handle_request(ProjectState& state, std::string_view request_text);
[[nodiscard]] Expected<std::string, RequestFailure> handle_request(Project const& project, std::string_view request_text);

}

#pragma once

// The wire decoder of the project_request command's `request` argument: an
// object tagged by its member "request" with the fields beside the tag, or
// an array whose first element is the tag (addTake has no array form).
// Keys a request does not know are ignored unread; of a repeated key the
// last counts; members are judged in ascending byte order of their keys,
// missing fields reported afterwards in declared order. A failure is one
// bare line (no position appended), shown after the command's lead-in.

#include "json/json.h"
#include "wire/project_request.h"

#include <string_view>

namespace tarnwick {

[[nodiscard]] json::Result<ProjectRequest> decode_project_request(json::Value const& value);

// Parses `text` first; a JSON syntax error answers the reader's message
// with its position.
[[nodiscard]] json::Result<ProjectRequest> parse_project_request(std::string_view text);

}

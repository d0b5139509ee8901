#pragma once

// The arguments of update_app: decoded strictly, then checked against each
// other, into the request the self-updater gets through the bridge.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "tools/tool.h"

#include <string_view>

namespace tarnwick::mcp {

// Whether a branch name names the release branch: trimmed, ASCII letters
// lower-cased, an optional "refs/" and then "heads/" removed, it is
// "release". The self-updater refuses to build it for the same reason.
[[nodiscard]] bool is_release_branch(std::string_view branch);

// The request for update_app's arguments, or the tool's refusal: the
// decoding message after "update_app: " (an unknown key, an unknown
// source, a value of the wrong type), then the rules between the members.
[[nodiscard]] Expected<UpdateRequest, ToolError> decode_update_request(json::Value const& arguments);

}

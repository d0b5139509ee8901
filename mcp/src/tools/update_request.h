#pragma once

// The arguments of update_app: decoded strictly, then checked against each
// other, into the request the self-updater gets through the bridge.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "tools/tool.h"

namespace tarnwick::mcp {

// The request for update_app's arguments, or the tool's refusal: the
// decoding message after "update_app: " (an unknown key, an unknown
// source, a value of the wrong type), then the rules between the members.
[[nodiscard]] Expected<UpdateRequest, ToolError> decode_update_request(json::Value const& arguments);

}

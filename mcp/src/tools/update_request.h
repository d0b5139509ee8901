#pragma once

// The arguments of update_app: decoded strictly, then checked against each
// other, into the request the self-updater gets through the bridge.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "tools/tool.h"
#include "update/request/requested_update.h"

namespace tarnwick::mcp {

using update::release_build_refusal;

// The input schema of update_app, from the declarations the decoder reads.
[[nodiscard]] json::Value update_app_schema();

// The request for update_app's arguments, or the tool's refusal: the
// decoding message after "update_app: " for an unknown key or an unknown
// source, a sentence naming the argument for a value of the wrong type,
// then the rules between the members.
[[nodiscard]] Expected<UpdateRequest, ToolError> decode_update_request(json::Value const& arguments);

}

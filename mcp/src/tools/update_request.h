#pragma once

// The arguments of update_app: decoded strictly, then checked against each
// other, into the request the self-updater gets through the bridge.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "tools/release_site.h"
#include "tools/tool.h"

#include <string_view>

namespace tarnwick::mcp {

// The refusal of a build of the release branch, whichever way it is asked
// for: the release workflow publishes that build to the maker's site.
inline constexpr std::string_view release_build_refusal = "a build of release publishes it and redeploys " TARNWICK_RELEASE_SITE_HOST_TEXT
                                                          ", so update_app never starts one; it builds trial builds of other branches only";

// The input schema of update_app, from the declarations the decoder reads.
[[nodiscard]] json::Value update_app_schema();

// The request for update_app's arguments, or the tool's refusal: the
// decoding message after "update_app: " for an unknown key or an unknown
// source, a sentence naming the argument for a value of the wrong type,
// then the rules between the members.
[[nodiscard]] Expected<UpdateRequest, ToolError> decode_update_request(json::Value const& arguments);

}

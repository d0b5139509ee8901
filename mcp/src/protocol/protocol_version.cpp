#include "protocol/protocol_version.h"

#include <algorithm>

namespace tarnwick::mcp {

std::string_view negotiate_protocol_version(json::Value const& params)
{
    auto const fallback = supported_protocol_versions.front();
    if (!params.is_object())
        return fallback;
    auto const* asked = params.find("protocolVersion");
    if (!asked || !asked->is_string())
        return fallback;
    auto const found = std::find(supported_protocol_versions.begin(), supported_protocol_versions.end(), asked->as_string());
    if (found == supported_protocol_versions.end())
        return fallback;
    return *found;
}

}

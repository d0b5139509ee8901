#pragma once

#include "json/json.h"

#include <array>
#include <string_view>

namespace tarnwick::mcp {

// Newest first; the first is answered whenever the client asks for none of these.
inline constexpr std::array<std::string_view, 3> supported_protocol_versions { "2025-06-18", "2025-03-26", "2024-11-05" };

// The version to answer for `initialize` params (any JSON value).
[[nodiscard]] std::string_view negotiate_protocol_version(json::Value const& params);

}

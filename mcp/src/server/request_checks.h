#pragma once

// The three guards every request to the endpoint passes before its body is
// looked at: Host (against DNS rebinding), Origin (against web pages) and
// the bearer token.

#include "json/json.h"
#include "server/http_message.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// The scheme the desktop window loads its own pages through; its pages
// are also served as http(s)://<scheme>.localhost.
inline constexpr std::string_view app_scheme = "tarnwick";

struct CheckConfig {
    std::string_view token;
    std::uint16_t port { 0 };
};

[[nodiscard]] bool host_allowed(std::optional<std::string_view> host, std::uint16_t port);
[[nodiscard]] bool origin_allowed(std::optional<std::string_view> origin);
[[nodiscard]] bool token_allowed(std::optional<std::string_view> authorization, std::string_view token);

// Nothing when the request passes, else the refusal of the first failing check.
[[nodiscard]] std::optional<HttpResponse> check_request(HttpRequest const& request, CheckConfig const& config);

// The JSON-RPC error body with code -32000 and the given id (null for a
// refusal made before the request was read).
[[nodiscard]] HttpResponse error_response(unsigned status, std::string_view message, json::Value id = {});

}

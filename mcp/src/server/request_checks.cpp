#include "server/request_checks.h"

#include "json/json.h"
#include "protocol/message_handler.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <string>

namespace tarnwick::mcp {

namespace {

constexpr std::string_view host_refused = "this server only answers requests addressed to 127.0.0.1";
constexpr std::string_view origin_refused = "requests from web pages are refused";
constexpr std::string_view token_refused = "missing or wrong bearer token; copy the connection settings from Tarnwick Ossel";

// Header values we judge must be plain visible ASCII (tab allowed); any
// other byte makes the header count as unusable.
bool is_visible_ascii(std::string_view value)
{
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

std::optional<std::string_view> visible(std::optional<std::string_view> value)
{
    if (!value || !is_visible_ascii(*value))
        return std::nullopt;
    return value;
}

std::string_view trim_blanks(std::string_view text)
{
    auto const blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// After the scheme, or nothing when the origin's scheme is not one we accept.
std::optional<std::string_view> origin_after_scheme(std::string_view origin)
{
    constexpr std::string_view http = "http://";
    if (origin.starts_with(http))
        return origin.substr(http.size());
    for (std::string_view scheme : { std::string_view("https"), app_scheme }) {
        std::string prefix(scheme);
        prefix += "://";
        if (origin.size() > prefix.size() && origin.starts_with(prefix))
            return origin.substr(prefix.size());
    }
    return std::nullopt;
}

}

bool host_allowed(std::optional<std::string_view> host, std::uint16_t port)
{
    auto const value = visible(host);
    if (!value)
        return false;
    auto const port_text = std::to_string(port);
    return *value == "127.0.0.1:" + port_text || *value == "localhost:" + port_text;
}

bool origin_allowed(std::optional<std::string_view> origin)
{
    // No usable Origin: not a browser page (agents' clients send none).
    auto const value = visible(origin);
    if (!value)
        return true;
    auto const rest = origin_after_scheme(*value);
    if (!rest)
        return false;
    auto const host = rest->substr(0, rest->find_first_of(":/"));
    std::string app_host(app_scheme);
    app_host += ".localhost";
    // The origin's port is not judged: a page on another loopback port
    // still has no token, and cannot send one without a CORS preflight,
    // which this server never grants.
    return host == "127.0.0.1" || host == "localhost" || host == app_host;
}

bool token_allowed(std::optional<std::string_view> authorization, std::string_view token)
{
    auto const value = visible(authorization);
    constexpr std::string_view scheme = "Bearer ";
    if (!value || value->size() < scheme.size() || !value->starts_with(scheme))
        return false;
    auto const given = trim_blanks(value->substr(scheme.size()));
    if (given.size() != token.size() || token.empty())
        return false;
    // Constant time over equal lengths, so timing does not reveal how much matched.
    return CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

std::optional<HttpResponse> check_request(HttpRequest const& request, CheckConfig const& config)
{
    if (!host_allowed(request.header("host"), config.port))
        return error_response(403, host_refused);
    if (!origin_allowed(request.header("origin")))
        return error_response(403, origin_refused);
    if (!token_allowed(request.header("authorization"), config.token))
        return error_response(401, token_refused);
    return std::nullopt;
}

HttpResponse error_response(unsigned status, std::string_view message, json::Value id)
{
    HttpResponse response;
    response.status = status;
    response.headers.push_back({ "content-type", "application/json" });
    response.body = json::write(rpc_error(std::move(id), rpc_code::application_error, message));
    return response;
}

}

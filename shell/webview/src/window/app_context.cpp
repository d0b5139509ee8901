#include "window/app_context.h"

namespace tarnwick::webview {

bool is_app_url(std::string_view url)
{
    if (!url.starts_with(app_origin))
        return false;
    std::string_view const rest = url.substr(app_origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool page_may_use(PermissionAsk const& ask, std::string_view page_url)
{
    if (!is_app_url(page_url))
        return false;
    switch (ask.kind) {
    case PermissionAsk::Kind::Media:
        return ask.audio && !ask.video && !ask.display;
    case PermissionAsk::Kind::DeviceNames:
        return true;
    case PermissionAsk::Kind::Other:
        return false;
    }
    return false;
}

std::string content_security_policy(std::string_view media_origin, std::span<std::string_view const> script_hashes)
{
    std::string scripts = "'self' 'wasm-unsafe-eval'";
    for (auto const& hash : script_hashes) {
        scripts += ' ';
        scripts += hash;
    }
    std::string const media = "'self' " + std::string(media_origin) + " data: blob:";
    return "default-src 'self'; script-src " + scripts + "; style-src 'self' 'unsafe-inline'; img-src " + media + "; media-src " + media
        + "; font-src 'self'; connect-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

}

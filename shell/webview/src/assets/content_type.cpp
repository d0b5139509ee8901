#include "assets/content_type.h"

#include "util/ascii.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace tarnwick::webview {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 37> types { {
    { "aac", "audio/aac" },
    { "avif", "image/avif" },
    { "bmp", "image/bmp" },
    { "css", "text/css" },
    { "flac", "audio/flac" },
    { "gif", "image/gif" },
    { "htm", "text/html" },
    { "html", "text/html" },
    { "ico", "image/x-icon" },
    { "jpeg", "image/jpeg" },
    { "jpg", "image/jpeg" },
    { "js", "text/javascript" },
    { "json", "application/json" },
    { "m4a", "audio/mp4" },
    { "m4v", "video/mp4" },
    { "map", "application/json" },
    { "md", "text/markdown" },
    { "mjs", "text/javascript" },
    { "mkv", "video/x-matroska" },
    { "mov", "video/quicktime" },
    { "mp3", "audio/mpeg" },
    { "mp4", "video/mp4" },
    { "oga", "audio/ogg" },
    { "ogg", "audio/ogg" },
    { "ogv", "video/ogg" },
    { "opus", "audio/ogg" },
    { "png", "image/png" },
    { "svg", "image/svg+xml" },
    { "txt", "text/plain" },
    { "ttf", "font/ttf" },
    { "wasm", "application/wasm" },
    { "wav", "audio/wav" },
    { "weba", "audio/webm" },
    { "webm", "video/webm" },
    { "webp", "image/webp" },
    { "woff", "font/woff" },
    { "woff2", "font/woff2" },
} };

}

std::string_view content_type_for(std::string_view path)
{
    auto const slash = path.find_last_of('/');
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto const dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0)
        return "application/octet-stream";
    std::string const extension = ascii_lower(name.substr(dot + 1));
    auto const found = std::lower_bound(types.begin(), types.end(), extension, [](auto const& entry, std::string const& key) { return entry.first < key; });
    if (found == types.end() || found->first != extension)
        return "application/octet-stream";
    return found->second;
}

}

#pragma once

// The fixed description of the desktop application: who it is, its one
// window "main", and the security policy of that window's page.

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::webview {

struct AppIdentity {
    std::string_view product_name;
    std::string_view package_name;
    std::string_view version;
    int version_major;
    int version_minor;
    int version_patch;
    std::string_view description;
    std::string_view authors;
};

inline constexpr AppIdentity app_identity {
    "Tarnwick Ossel",
    "tarnwick-ossel",
    "0.1.0",
    0,
    1,
    0,
    "Tarnwick Ossel' desktop shell: opens a project folder, serves the window and runs the local MCP server agents drive the app through.",
    "The Tarnwick Ossel developers",
};

struct WindowSpec {
    std::string_view label;
    std::string_view title;
    // Logical pixels.
    int width;
    int height;
    int min_width;
    int min_height;
};

inline constexpr WindowSpec main_window { "main", "Tarnwick Ossel", 1440, 900, 900, 560 };

// The page is served under tarnwick://app/. The scheme is registered secure
// (microphone, audio worklets and the clipboard need a secure context) and
// CORS-enabled (module scripts are fetched in CORS mode).
inline constexpr std::string_view app_scheme = "tarnwick";
inline constexpr std::string_view app_origin = "tarnwick://app";
inline constexpr std::string_view start_url = "tarnwick://app/index.html";

// True for a URL of the app's own origin.
[[nodiscard]] bool is_app_url(std::string_view url);

// What the page asks the web view to let it use.
struct PermissionAsk {
    enum class Kind { Media, DeviceNames, Other };
    Kind kind { Kind::Other };
    bool audio { false };
    bool video { false };
    bool display { false };
};

// The page gets the microphone and the names of the capture devices, on
// the app's own page only; no camera, no screen, nothing else.
[[nodiscard]] bool page_may_use(PermissionAsk const& ask, std::string_view page_url);

// The one policy of the page, its script hashes appended to script-src.
// `media_origin` is the media server's origin, through which project media
// reach img-src and media-src.
[[nodiscard]] std::string content_security_policy(std::string_view media_origin, std::span<std::string_view const> script_hashes);

}

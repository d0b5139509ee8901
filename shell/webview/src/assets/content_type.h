#pragma once

// Content types by file-name extension, for the embedded assets and for
// project media alike. Extensions compare without letter case.

#include <string_view>

namespace tarnwick::webview {

// "application/octet-stream" for an extension not listed. Scripts are
// "text/javascript": the web view refuses module scripts of other types.
[[nodiscard]] std::string_view content_type_for(std::string_view path);

}

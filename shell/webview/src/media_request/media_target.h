#pragma once

// The file a media request names: its target is "/<capability>/" and the
// absolute path with its bytes percent-encoded, then an optional query
// (the page's version number), which names nothing.

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::webview {

// The absolute path, or none when the target does not start with the
// capability, does not decode, or decodes to something that is not an
// absolute path free of NUL bytes.
[[nodiscard]] std::optional<std::string> media_target_path(std::string_view target, std::string_view capability);

}

#pragma once

// A file's media kind, told from its name alone: the listing shows it, the
// timeline layout plays by it and the front end runs the same rule.

#include <string_view>

namespace tarnwick {

enum class MediaKind {
    Image,
    Video,
    Audio,
    Text,
    Other,
};

// "image", "video", "audio", "text", "other".
[[nodiscard]] std::string_view media_kind_name(MediaKind kind);

// By the ASCII-lower-cased extension; names without one are Other. A path
// works as well as a name: only the text after the last '.' counts.
[[nodiscard]] MediaKind media_kind_of(std::string_view file_name);

}

/*
 * Sorts files into media kinds by looking up the lower-cased extension in one constant table, and
 * gives each kind its fixed name for output. No file is opened, so the answer depends on the name
 * alone.
 */
#include "paths/media_kind.h"

#include "paths/paths.h"

#include <array>

namespace tarnwick {

namespace {

struct ExtensionKind {
    std::string_view extension;
    MediaKind kind;
};

// Entries must be lower case and without the dot, the form extension_lower returns; "PNG" or
// ".png" here would never match.
constexpr std::array extension_kinds {
    ExtensionKind { "png", MediaKind::Image },
    ExtensionKind { "jpg", MediaKind::Image },
    ExtensionKind { "jpeg", MediaKind::Image },
    ExtensionKind { "gif", MediaKind::Image },
    ExtensionKind { "bmp", MediaKind::Image },
    ExtensionKind { "svg", MediaKind::Image },
    ExtensionKind { "webp", MediaKind::Image },
    ExtensionKind { "avif", MediaKind::Image },
    ExtensionKind { "heic", MediaKind::Image },
    ExtensionKind { "mp4", MediaKind::Video },
    ExtensionKind { "mov", MediaKind::Video },
    ExtensionKind { "m4v", MediaKind::Video },
    ExtensionKind { "mkv", MediaKind::Video },
    ExtensionKind { "webm", MediaKind::Video },
    ExtensionKind { "mp3", MediaKind::Audio },
    ExtensionKind { "wav", MediaKind::Audio },
    ExtensionKind { "m4a", MediaKind::Audio },
    ExtensionKind { "aac", MediaKind::Audio },
    ExtensionKind { "ogg", MediaKind::Audio },
    ExtensionKind { "flac", MediaKind::Audio },
    ExtensionKind { "opus", MediaKind::Audio },
    ExtensionKind { "md", MediaKind::Text },
    ExtensionKind { "markdown", MediaKind::Text },
    ExtensionKind { "txt", MediaKind::Text },
    ExtensionKind { "js", MediaKind::Text },
    ExtensionKind { "ts", MediaKind::Text },
    ExtensionKind { "csv", MediaKind::Text },
    ExtensionKind { "srt", MediaKind::Text },
    ExtensionKind { "vtt", MediaKind::Text },
    ExtensionKind { "css", MediaKind::Text },
    ExtensionKind { "json", MediaKind::Text },
    ExtensionKind { "html", MediaKind::Text },
    ExtensionKind { "yaml", MediaKind::Text },
    ExtensionKind { "yml", MediaKind::Text },
    ExtensionKind { "toml", MediaKind::Text },
    ExtensionKind { "xml", MediaKind::Text },
};

}

std::string_view media_kind_name(MediaKind kind)
{
    // Without a default label, compilers can warn when a new kind has no name here. The return
    // after the switch covers a value outside the enumerators.
    switch (kind) {
    case MediaKind::Image:
        return "image";
    case MediaKind::Video:
        return "video";
    case MediaKind::Audio:
        return "audio";
    case MediaKind::Text:
        return "text";
    case MediaKind::Other:
        return "other";
    }
    return "other";
}

MediaKind media_kind_of(std::string_view file_name)
{
    // The folder part is cut off first, so a dot in it doesn't count: "trip.v2/readme" is Other.
    // "Clip.final.MP4" gives "mp4" and so Video, while ".png" has no extension and is Other.
    auto extension = extension_lower(file_name_of(file_name));
    for (auto const& entry : extension_kinds) {
        if (entry.extension == extension)
            return entry.kind;
    }
    return MediaKind::Other;
}

}

#pragma once

// What a media source text names, and the file names its import gets.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick {

struct WebSource {
    std::string address;
    friend bool operator==(WebSource const&, WebSource const&) = default;
};

// How a data address writes its bytes (RFC 2397): ";base64" before the
// comma, or else percent-encoded.
enum class DataEncoding {
    Base64,
    Percent,
};

struct DataSource {
    // May be empty.
    std::string media_type;
    std::string payload;
    DataEncoding encoding { DataEncoding::Base64 };
    friend bool operator==(DataSource const&, DataSource const&) = default;
};

// A path source, or the text after "file://" of a file address, unchanged.
struct PathSource {
    std::string path;
    friend bool operator==(PathSource const&, PathSource const&) = default;
};

using MediaSource = std::variant<WebSource, DataSource, PathSource>;

// Trims Unicode white space, then tells the kinds apart in this order: a web
// address ("http://" or "https://" in any ASCII case), a data address
// ("data:" exactly, then before the first "," a media type, which may be
// empty, and ";base64" when the data is base64), a
// file address ("file://" exactly), else a path. Never fails.
[[nodiscard]] MediaSource classify_media_source(std::string_view source);

// The file extension of a media type, cut at its first ";" and trimmed,
// compared exactly; "bin" for anything unknown. Never empty.
[[nodiscard]] std::string mime_extension(std::string_view media_type);

// The name and extension a download is saved under: the address up to its
// first "?" or "#", after its last "/" ("download" when empty); the
// extension of the media type only when that part has no dot.
struct DefaultName {
    std::string name;
    std::optional<std::string> extension;
};
[[nodiscard]] DefaultName web_default_name(std::string_view address, std::optional<std::string_view> media_type);

// The last component of a file path (either separator) and the text after
// its last dot, when that dot does not lead the component.
[[nodiscard]] DefaultName path_default_name(std::string_view path);

// Absolute by the Windows rules (a drive letter with a root, "\\" or "//"
// network and extended-length paths) or, on this system, any path starting
// with "/", except "/" before a drive letter, which is how a file address
// with three slashes spells a Windows path and stays a (refused) relative
// project path.
[[nodiscard]] bool is_absolute_source_path(std::string_view path);

}

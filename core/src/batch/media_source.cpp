#include "batch/media_source.h"

#include "util/ascii.h"
#include "util/white_space.h"

#include <array>
#include <utility>

namespace tarnwick {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

bool has_drive_root(std::string_view path)
{
    return path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

constexpr std::string_view base64_mark = ";base64";

std::optional<DataSource> data_source_of(std::string_view text)
{
    constexpr std::string_view scheme = "data:";
    if (!text.starts_with(scheme))
        return std::nullopt;
    auto comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    auto meta = text.substr(scheme.size(), comma - scheme.size());
    auto payload = std::string(text.substr(comma + 1));
    if (!meta.ends_with(base64_mark))
        return DataSource { std::string(meta), std::move(payload), DataEncoding::Percent };
    return DataSource { std::string(meta.substr(0, meta.size() - base64_mark.size())), std::move(payload), DataEncoding::Base64 };
}

}

MediaSource classify_media_source(std::string_view source)
{
    auto text = trim_white_space(source);
    if (starts_with_ignoring_ascii_case(text, "http://") || starts_with_ignoring_ascii_case(text, "https://"))
        return WebSource { std::string(text) };
    if (auto data = data_source_of(text))
        return std::move(*data);
    constexpr std::string_view file_scheme = "file://";
    if (text.starts_with(file_scheme))
        return PathSource { std::string(text.substr(file_scheme.size())) };
    return PathSource { std::string(text) };
}

std::string mime_extension(std::string_view media_type)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> table { {
        { "image/png", "png" },
        { "image/jpeg", "jpg" },
        { "image/gif", "gif" },
        { "image/webp", "webp" },
        { "image/svg+xml", "svg" },
        { "video/mp4", "mp4" },
        { "video/webm", "webm" },
        { "video/quicktime", "mov" },
        { "audio/mpeg", "mp3" },
        { "audio/wav", "wav" },
        { "audio/wave", "wav" },
        { "audio/x-wav", "wav" },
        { "audio/mp4", "m4a" },
        { "audio/aac", "m4a" },
        { "audio/ogg", "ogg" },
        { "audio/flac", "flac" },
    } };
    auto type = trim_white_space(media_type.substr(0, media_type.find(';')));
    for (auto const& [name, extension] : table) {
        if (type == name)
            return std::string(extension);
    }
    return "bin";
}

DefaultName web_default_name(std::string_view address, std::optional<std::string_view> media_type)
{
    auto base = address.substr(0, address.find_first_of("?#"));
    auto slash = base.rfind('/');
    auto last = slash == std::string_view::npos ? base : base.substr(slash + 1);
    if (last.empty())
        last = "download";
    DefaultName named { std::string(last), std::nullopt };
    if (last.find('.') == std::string_view::npos)
        named.extension = mime_extension(media_type.value_or(""));
    return named;
}

DefaultName path_default_name(std::string_view path)
{
    auto cut = path.find_last_of("/\\");
    auto last = cut == std::string_view::npos ? path : path.substr(cut + 1);
    DefaultName named { std::string(last), std::nullopt };
    auto dot = last.rfind('.');
    if (dot != std::string_view::npos && dot != 0 && last != "..")
        named.extension = std::string(last.substr(dot + 1));
    return named;
}

bool is_absolute_source_path(std::string_view path)
{
    if (has_drive_root(path))
        return true;
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
        return true;
    if (path.empty() || path[0] != '/')
        return false;
    auto rest = path.substr(1);
    return !(rest.size() >= 2 && is_ascii_letter(rest[0]) && rest[1] == ':');
}

}

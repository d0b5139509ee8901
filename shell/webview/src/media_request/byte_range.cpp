#include "media_request/byte_range.h"

#include "util/ascii.h"

#include <charconv>

namespace tarnwick::webview {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool unit_is_bytes(std::string_view unit)
{
    return equals_ignoring_ascii_case(unit, "bytes");
}

}

RangeAnswer parse_range(std::string_view header, std::uint64_t file_size)
{
    header = trimmed(header);
    auto const equals = header.find('=');
    if (equals == std::string_view::npos || !unit_is_bytes(trimmed(header.substr(0, equals))))
        return {};
    std::string_view const spec = trimmed(header.substr(equals + 1));
    if (spec.find(',') != std::string_view::npos)
        return {};
    auto const dash = spec.find('-');
    if (dash == std::string_view::npos)
        return {};
    std::string_view const first_text = trimmed(spec.substr(0, dash));
    std::string_view const last_text = trimmed(spec.substr(dash + 1));

    if (first_text.empty()) {
        auto const suffix = number(last_text);
        if (!suffix)
            return {};
        if (*suffix == 0 || file_size == 0)
            return { RangeOutcome::Unsatisfiable, {} };
        std::uint64_t const length = *suffix < file_size ? *suffix : file_size;
        return { RangeOutcome::Partial, { file_size - length, length } };
    }

    auto const first = number(first_text);
    if (!first)
        return {};
    std::uint64_t last = file_size == 0 ? 0 : file_size - 1;
    if (!last_text.empty()) {
        auto const given = number(last_text);
        if (!given || *given < *first)
            return {};
        if (*given < last)
            last = *given;
    }
    if (*first >= file_size)
        return { RangeOutcome::Unsatisfiable, {} };
    return { RangeOutcome::Partial, { *first, last - *first + 1 } };
}

std::string content_range(ByteRange range, std::uint64_t file_size)
{
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.first + range.length - 1) + "/" + std::to_string(file_size);
}

std::string unsatisfied_range(std::uint64_t file_size)
{
    return "bytes */" + std::to_string(file_size);
}

}

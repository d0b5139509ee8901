// The media server's reading of a request from outside: a Range field
// against a file size, and a request target. The first byte picks how the
// size is read (small sizes are the common case), eight more give it, and
// the rest is the Range field, a line feed, and the target.
//
// A range that is served lies inside the file and is not empty, and its
// Content-Range names it; a field is refused (the whole file sent) or found
// unsatisfiable exactly as a plain reading of RFC 9110's single range says;
// white space around the field and the case of "bytes" change nothing. A
// target names a path only below the capability, absolute and without NUL,
// and every path the page escapes comes back as that very path.

#include "media_request/byte_range.h"
#include "media_request/media_target.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick::webview;

constexpr std::string_view capability = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool is_white(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view strip(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_white(text[begin]))
        ++begin;
    while (end > begin && is_white(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Digits only, and no more than 64 bits hold.
std::optional<std::uint64_t> digits(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    unsigned __int128 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > UINT64_MAX)
            return std::nullopt;
    }
    return static_cast<std::uint64_t>(value);
}

// RFC 9110's single byte range, read plainly: "bytes" in any case, "=",
// then first-last, first- or -suffix, white space allowed around each part.
RangeAnswer expected(std::string_view header, std::uint64_t size)
{
    header = strip(header);
    auto const equals = header.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string_view const unit = strip(header.substr(0, equals));
    if (unit.size() != 5)
        return {};
    for (std::size_t i = 0; i < 5; ++i) {
        if ((unit[i] | 0x20) != "bytes"[i])
            return {};
    }
    std::string_view const spec = strip(header.substr(equals + 1));
    auto const dash = spec.find('-');
    if (spec.find(',') != std::string_view::npos || dash == std::string_view::npos)
        return {};
    std::string_view const left = strip(spec.substr(0, dash));
    std::string_view const right = strip(spec.substr(dash + 1));
    if (left.empty()) {
        auto const suffix = digits(right);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return { RangeOutcome::Unsatisfiable, {} };
        std::uint64_t const length = *suffix > size ? size : *suffix;
        return { RangeOutcome::Partial, { size - length, length } };
    }
    auto const first = digits(left);
    if (!first)
        return {};
    std::optional<std::uint64_t> last;
    if (!right.empty()) {
        last = digits(right);
        if (!last || *last < *first)
            return {};
    }
    if (*first >= size)
        return { RangeOutcome::Unsatisfiable, {} };
    std::uint64_t const end = last && *last < size - 1 ? *last : size - 1;
    return { RangeOutcome::Partial, { *first, end - *first + 1 } };
}

bool same(RangeAnswer const& a, RangeAnswer const& b)
{
    if (a.outcome != b.outcome)
        return false;
    return a.outcome != RangeOutcome::Partial || (a.range.first == b.range.first && a.range.length == b.range.length);
}

// "bytes FIRST-LAST/SIZE" read back.
void require_content_range(std::string const& text, ByteRange range, std::uint64_t size)
{
    std::string_view rest = text;
    require(rest.starts_with("bytes "));
    rest.remove_prefix(6);
    auto const dash = rest.find('-');
    auto const slash = rest.find('/');
    require(dash != std::string_view::npos && slash != std::string_view::npos && dash < slash);
    auto const first = digits(rest.substr(0, dash));
    auto const last = digits(rest.substr(dash + 1, slash - dash - 1));
    auto const total = digits(rest.substr(slash + 1));
    require(first && last && total);
    require(*first == range.first && *last == range.first + range.length - 1 && *total == size);
}

void check_range(std::string_view header, std::uint64_t size)
{
    RangeAnswer const answer = parse_range(header, size);
    require(same(answer, expected(header, size)));
    if (answer.outcome == RangeOutcome::Partial) {
        require(answer.range.length >= 1);
        require(answer.range.first < size && answer.range.length <= size - answer.range.first);
        require_content_range(content_range(answer.range, size), answer.range, size);
        // The served range asked for again in its plainest form is the same range.
        std::string const again = "bytes=" + std::to_string(answer.range.first) + "-" + std::to_string(answer.range.first + answer.range.length - 1);
        require(same(parse_range(again, size), answer));
    }
    if (answer.outcome == RangeOutcome::Unsatisfiable)
        require(unsatisfied_range(size) == "bytes */" + std::to_string(size));
    std::string padded = " \t" + std::string(header) + "\t ";
    require(same(parse_range(padded, size), answer));
    std::string upper(header);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // Upper case changes only the unit; the rest has no letters a range may hold.
    require(same(parse_range(upper, size), answer));
}

// The page's escaping: every byte but the unreserved ones as %XX.
std::string escaped(std::string_view path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool const unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void check_target(std::string_view target)
{
    std::string const prefix = "/" + std::string(capability) + "/";
    auto const path = media_target_path(target, capability);
    if (path) {
        require(target.starts_with(prefix));
        require(path->starts_with('/') && path->find('\0') == std::string::npos);
        require(media_target_path(prefix + escaped(*path) + "?v=7", capability) == path);
    }
    // The target's bytes taken as a path the page escapes.
    std::string const as_path = "/" + std::string(target);
    auto const back = media_target_path(prefix + escaped(as_path), capability);
    if (as_path.find('\0') == std::string::npos)
        require(back == as_path);
    else
        require(!back);
    // Another capability never names anything.
    std::string other(prefix);
    other[1] = other[1] == '0' ? '1' : '0';
    require(!media_target_path(other + escaped(as_path), capability));
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 9)
        return 0;
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < 8; ++i)
        raw |= static_cast<std::uint64_t>(data[1 + i]) << (8 * i);
    // Mostly small files, where ranges meet the end; sometimes any size.
    std::uint64_t const file_size = (data[0] & 3) != 0 ? raw % 4097 : raw;
    std::string_view const text(reinterpret_cast<char const*>(data + 9), size - 9);
    auto const line_feed = text.find('\n');
    std::string_view const header = text.substr(0, line_feed);
    std::string_view const target = line_feed == std::string_view::npos ? std::string_view() : text.substr(line_feed + 1);
    check_range(header, file_size);
    check_target(target);
    return 0;
}

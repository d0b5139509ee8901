#pragma once

// The single byte range of a Range header (RFC 9110, section 14).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::webview {

struct ByteRange {
    std::uint64_t first { 0 };
    // Number of bytes, at least 1.
    std::uint64_t length { 0 };
};

enum class RangeOutcome {
    // No header, a unit other than bytes, a malformed or a multi-range
    // header: the whole file is sent, as the RFC allows a server to do.
    Whole,
    Partial,
    // A well-formed range that selects nothing of the file: 416.
    Unsatisfiable,
};

struct RangeAnswer {
    RangeOutcome outcome { RangeOutcome::Whole };
    ByteRange range;
};

[[nodiscard]] RangeAnswer parse_range(std::string_view header, std::uint64_t file_size);

// The Content-Range value of a 206 answer ("bytes 0-99/1000") and of a 416
// answer ("bytes */1000").
[[nodiscard]] std::string content_range(ByteRange range, std::uint64_t file_size);
[[nodiscard]] std::string unsatisfied_range(std::uint64_t file_size);

}

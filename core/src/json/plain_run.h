#pragma once

// Finds the end of a run of bytes that a JSON string holds as they are:
// printable ASCII other than '"' and '\\'. Strings are mostly such runs,
// so eight bytes are tested at a time.

#include <cstdint>
#include <cstring>

namespace tarnwick::json {

inline bool is_plain_byte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

inline char const* skip_plain_run(char const* at, char const* end)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        std::uint64_t quote = word ^ (ones * '"');
        std::uint64_t backslash = word ^ (ones * '\\');
        // A byte's high bit in each term marks: below 0x20, equal to the
        // quote, equal to the backslash, or not ASCII. Borrows may mark
        // bytes after a true mark too, which only ends the run early.
        std::uint64_t marks = ((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word;
        if (marks & highs)
            break;
        at += 8;
    }
    while (at < end && is_plain_byte(static_cast<unsigned char>(*at)))
        ++at;
    return at;
}

}

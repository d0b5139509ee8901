#pragma once

// Finds the end of a run of bytes that a JSON string holds as they are:
// printable ASCII other than '"' and '\\'. Strings are mostly such runs,
// so eight bytes are tested at a time.

#include "util/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarnwick::json {

inline bool is_plain_byte(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// The high bit of each byte of `word` that is not plain: below 0x20, the
// quote, the backslash, or not ASCII. Borrows may also mark bytes above a
// true mark, never below one, so the lowest mark is always exact.
inline std::uint64_t plain_marks(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t quote = word ^ (ones * '"');
    std::uint64_t backslash = word ^ (ones * '\\');
    return (((word - ones * 0x20) & ~word) | ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | word) & highs;
}

// How many of the eight bytes loaded into `marks`' word come before its
// first byte that is not plain. Little-endian only: there the first byte
// in memory is the lowest, where marks are exact.
inline int plain_prefix(std::uint64_t marks)
{
    return std::countr_zero(marks) / 8;
}

constexpr bool words_are_little_endian = std::endian::native == std::endian::little;

inline char const* skip_plain_run(char const* at, char const* end)
{
    while (end - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        std::uint64_t marks = plain_marks(word);
        if (marks) {
            if constexpr (words_are_little_endian)
                return at + plain_prefix(marks);
            break;
        }
        at += 8;
    }
    while (at < end && is_plain_byte(static_cast<unsigned char>(*at)))
        ++at;
    return at;
}

inline bool is_utf8_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// utf8::step with the two- and three-byte forms most text uses decided
// here; the rarer forms and every ill-formed one go to the full rules.
inline utf8::Step utf8_step(unsigned char const* at, unsigned char const* end)
{
    unsigned char lead = at[0];
    if (lead >= 0xC2 && lead <= 0xDF && end - at >= 2 && is_utf8_continuation(at[1]))
        return { 2, true };
    // 0xE0 and 0xED have narrower second bytes; they take the full rules.
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - at >= 3 && is_utf8_continuation(at[1]) && is_utf8_continuation(at[2]))
        return { 3, true };
    return utf8::step(at, end);
}

}

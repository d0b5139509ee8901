/*
 * Upper-cases the first character of a UTF-8 text and leaves the rest byte for byte as it was.
 * decode_first finds that character and its byte length, and a binary search in the table finds
 * its replacement. Empty text gives an empty string; malformed UTF-8 or a character without an
 * entry gives the text back unchanged.
 */
#include "timeline/upper_case.h"

#include "timeline/upper_case_table.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick {

namespace {

struct Decoded {
    char32_t code_point { 0 };
    std::size_t length { 0 }; // 0 when the bytes are not well-formed UTF-8
};

// Needs at least one byte, since the lead is read unchecked; upper_case_first rules out empty text
// before calling.
Decoded decode_first(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {};
    }
    if (length > text.size())
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t next = byte(i);
        if ((next & 0xC0) != 0x80)
            return {};
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
        return {};
    return { value, length };
}

}

std::string upper_case_first(std::string_view text)
{
    if (text.empty())
        return {};
    auto first = decode_first(text);
    if (first.length == 0)
        return std::string(text);
    auto const* begin = UPPER_CASE_TABLE;
    auto const* end = UPPER_CASE_TABLE + UPPER_CASE_TABLE_SIZE;
    // The search relies on the table being sorted by ascending code_point.
    auto const* found = std::lower_bound(begin, end, first.code_point,
        [](UpperCaseEntry const& entry, char32_t code_point) { return entry.code_point < code_point; });
    if (found == end || found->code_point != first.code_point)
        return std::string(text);
    std::string result = found->upper;
    result.append(text.substr(first.length));
    return result;
}

}

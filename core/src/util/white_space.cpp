/*
 * Trims by shrinking a view from the front and then from the back, one whole UTF-8 character at a
 * time. Nothing is copied, so the result lives only as long as the caller's bytes. Each end stops
 * at the first character that is not white space or cannot be decoded.
 */
#include "util/white_space.h"

#include <cstddef>

namespace tarnwick {

namespace {

// Decodes the UTF-8 sequence of `length` bytes at `text[at]`; answers
// U+FFFD for anything malformed, which is not white space.
char32_t decode_at(std::string_view text, std::size_t at, std::size_t length)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1)
        return byte(0) < 0x80 ? byte(0) : 0xFFFD;
    char32_t value = 0;
    if (length == 2 && (byte(0) & 0xE0) == 0xC0)
        value = byte(0) & 0x1F;
    else if (length == 3 && (byte(0) & 0xF0) == 0xE0)
        value = byte(0) & 0x0F;
    else if (length == 4 && (byte(0) & 0xF8) == 0xF0)
        value = byte(0) & 0x07;
    else
        return 0xFFFD;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    return value;
}

// A stray continuation byte or impossible lead counts as length 1; decode_at then answers U+FFFD
// for it, which ends the trimming.
std::size_t sequence_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

}

bool is_unicode_white_space(char32_t c)
{
    if (c >= 0x09 && c <= 0x0D)
        return true;
    if (c >= 0x2000 && c <= 0x200A)
        return true;
    switch (c) {
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return false;
    }
}

std::string_view trim_white_space(std::string_view text)
{
    while (!text.empty()) {
        auto length = sequence_length(static_cast<unsigned char>(text.front()));
        // The length check must come before decode_at, which reads that many bytes without looking
        // at the size.
        if (length > text.size() || !is_unicode_white_space(decode_at(text, 0, length)))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        // Steps back over continuation bytes to the lead, at most four bytes in all: for E3 80 80
        // (U+3000) it moves two back and length becomes 3.
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        auto length = text.size() - start;
        // The lead must announce exactly the bytes found. In "a" followed by a stray 80 the walk
        // reaches "a" with length 2, but "a" announces 1, so both bytes stay.
        if (sequence_length(static_cast<unsigned char>(text[start])) != length)
            break;
        if (!is_unicode_white_space(decode_at(text, start, length)))
            break;
        text.remove_suffix(length);
    }
    return text;
}

}

// UTF-8 decoded by hand: the shared core has no ICU, and only White_Space
// boundaries are needed.

#include "page/first_word.h"

#include "util/white_space.h"

#include <cstdint>
#include <utility>

namespace tarnwick {

namespace {

// The code point of a well-formed UTF-8 sequence at `at` and its length;
// length 0 for ill-formed bytes, which are never white space.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return { lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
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
        return { 0, 0 };
    }
    if (at + length > text.size())
        return { 0, 0 };
    for (std::size_t i = 1; i < length; ++i) {
        std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return { 0, 0 };
        value = (value << 6) | (next & 0x3F);
    }
    return { value, length };
}

}

std::size_t first_word_length(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto [code_point, length] = decode_at(text, at);
        if (length == 0) {
            ++at;
            continue;
        }
        if (is_unicode_white_space(code_point))
            return at;
        at += length;
    }
    return at;
}

}

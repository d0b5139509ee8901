#include "util/utf8.h"

#include <cstdint>
#include <cstring>

namespace tarnwick::utf8 {

namespace {

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}

Step step(unsigned char const* at, unsigned char const* end)
{
    unsigned char lead = at[0];
    if (lead < 0x80)
        return { 1, true };

    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead == 0xE0) {
        needed = 2;
        low = 0xA0;
    } else if (lead == 0xED) {
        // Refuses the encoded surrogates U+D800..U+DFFF.
        needed = 2;
        high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
        needed = 2;
    } else if (lead == 0xF0) {
        needed = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        needed = 3;
    } else if (lead == 0xF4) {
        needed = 3;
        high = 0x8F;
    } else {
        return { 1, false };
    }

    if (end - at < 2 || at[1] < low || at[1] > high)
        return { 1, false };
    std::size_t length = 2;
    while (length <= needed) {
        if (at + length >= end || !is_continuation(at[length]))
            return { length, false };
        ++length;
    }
    return { length, true };
}

Decoded decode(std::string_view text, std::size_t at)
{
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.data());
    auto checked = step(bytes + at, bytes + text.size());
    if (!checked.valid)
        return {};
    static constexpr unsigned char lead_bits[] = { 0, 0x7F, 0x1F, 0x0F, 0x07 };
    char32_t value = bytes[at] & lead_bits[checked.length];
    for (std::size_t i = 1; i < checked.length; ++i)
        value = (value << 6) | (bytes[at + i] & 0x3F);
    return { value, checked.length };
}

void append_replacement(std::string& out)
{
    out.append("\xEF\xBF\xBD", 3);
}

void append_lossy(std::string& out, std::string_view bytes)
{
    auto const* at = reinterpret_cast<unsigned char const*>(bytes.data());
    auto const* end = at + bytes.size();
    auto const* run = at;
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        Step next = step(at, end);
        if (next.valid) {
            at += next.length;
            continue;
        }
        out.append(reinterpret_cast<char const*>(run), static_cast<std::size_t>(at - run));
        append_replacement(out);
        at += next.length;
        run = at;
    }
    out.append(reinterpret_cast<char const*>(run), static_cast<std::size_t>(end - run));
}

bool is_valid(std::string_view bytes)
{
    auto const* at = reinterpret_cast<unsigned char const*>(bytes.data());
    auto const* end = at + bytes.size();
    while (at < end) {
        // Mostly ASCII: eight bytes at a time while none has its high bit.
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            at += 8;
        }
        if (at == end)
            break;
        if (*at < 0x80) {
            ++at;
            continue;
        }
        Step next = step(at, end);
        if (!next.valid)
            return false;
        at += next.length;
    }
    return true;
}

std::string lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    append_lossy(out, bytes);
    return out;
}

}

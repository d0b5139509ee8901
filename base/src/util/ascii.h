#pragma once

// ASCII letter case and digits. Only 'A'..'Z' and 'a'..'z' have a case
// here; every other byte, those of UTF-8 sequences included, stays as it
// is, so these never depend on the process locale.

#include <string>
#include <string_view>

namespace tarnwick {

[[nodiscard]] constexpr bool is_ascii_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[nodiscard]] constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] inline std::string ascii_lower(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = ascii_lower(c);
    return lowered;
}

// True when both have the same length and differ at most in the case of
// ASCII letters; equal texts are equal here too.
[[nodiscard]] constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

[[nodiscard]] constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

// The lower-case hexadecimal digit for `value`'s low four bits.
[[nodiscard]] constexpr char lower_hex_digit(unsigned value)
{
    return "0123456789abcdef"[value & 0x0F];
}

// 0 to 15 for a hexadecimal digit in either case, -1 for any other byte.
[[nodiscard]] constexpr int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

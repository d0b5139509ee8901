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

[[nodiscard]] std::string ascii_lower(std::string_view text);

// True when both have the same length and differ at most in the case of
// ASCII letters; equal texts are equal here too.
[[nodiscard]] bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

[[nodiscard]] bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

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

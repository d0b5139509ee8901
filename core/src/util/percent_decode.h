#pragma once

// Percent-encoding, as URLs carry bytes (RFC 3986, section 2.1).

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The value of one hexadecimal digit, either case; -1 for anything else.
inline int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes `text` stands for; none when a '%' is not followed by two
// hexadecimal digits. The result may be any bytes, invalid UTF-8 included.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

}

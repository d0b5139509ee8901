#pragma once

// Percent-encoding, as URLs carry bytes (RFC 3986, section 2.1).

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The bytes `text` stands for; none when a '%' is not followed by two
// hexadecimal digits. The result may be any bytes, invalid UTF-8 included.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

}

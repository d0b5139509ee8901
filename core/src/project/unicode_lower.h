#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The full Unicode lower-case form of UTF-8 text (language-neutral rules,
// so "İ" becomes "i̇" and a final sigma is handled). Invalid bytes become
// U+FFFD. Orders shown to people compare these forms byte by byte.
[[nodiscard]] std::string unicode_lower(std::string_view text);

}

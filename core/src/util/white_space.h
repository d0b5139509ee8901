#pragma once

// Trimming by the Unicode White_Space property, decoded from UTF-8 by hand:
// the set is 25 fixed code points and the shared core has no ICU.

#include <string_view>

namespace tarnwick {

// True for the code points with the Unicode White_Space property.
[[nodiscard]] bool is_unicode_white_space(char32_t code_point);

// `text` without the Unicode white space at both ends. Bytes that are not
// valid UTF-8 are kept as they are.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);

}

#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

// Byte length of the first word of `text`: everything up to its first
// Unicode White_Space character (the whole text when it has none).
[[nodiscard]] std::size_t first_word_length(std::string_view text);

}

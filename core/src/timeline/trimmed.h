#pragma once

#include <optional>
#include <string>

namespace tarnwick {

// Tidies an optional text: absent stays absent; otherwise the text without
// Unicode white space at either end, or absent when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_nonempty(std::optional<std::string> const& text);

}

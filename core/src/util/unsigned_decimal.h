#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

// An unsigned decimal number: at most one leading "+", then one or more
// ASCII digits (leading zeros allowed) and nothing else, not above `max`.
// None otherwise: empty text, a sign alone, "-", white space, any other
// character, or a larger value.
[[nodiscard]] std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text,
    std::uint64_t max = UINT64_MAX);

}

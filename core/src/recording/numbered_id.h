#pragma once

// Ids of the form "<prefix><number>" ("line-7", "take-12") that this program
// hands out, and the scan of existing ids for their numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The number of `id` when it is `prefix` followed by an optional single '+'
// and one or more ASCII digits that fit 64 bits (leading zeros allowed).
// Anything else ("line-", "line--4", "line-x", a 21-digit number) is none.
[[nodiscard]] std::optional<std::uint64_t> numbered_id_value(std::string_view prefix, std::string_view id);

// One above `highest`, staying at the 64-bit maximum instead of wrapping,
// so a new number is never below a number already in use.
[[nodiscard]] std::uint64_t saturating_next(std::uint64_t highest);

// `prefix` followed by `number` in plain decimal.
[[nodiscard]] std::string numbered_id(std::string_view prefix, std::uint64_t number);

}

#pragma once

// Strict standard base64: the RFC 4648 alphabet with '+' and '/', '='
// padding exactly where the canonical encoding has it, zero bits after the
// last symbol, and nothing else (no white space, no line breaks).

#include "util/expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The decoded bytes, or a description of the first fault:
// "Invalid symbol B, offset N." (B the byte's value), "Invalid input
// length: N" (N the count of symbols before any padding), "Invalid last
// symbol B, offset N." (bits that a canonical encoder leaves zero are set)
// or "Invalid padding" (padding missing or short).
[[nodiscard]] Expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}

#pragma once

// Building blocks for typed decoders over a parsed Value: the messages of a
// Rust-style deserializer ("missing field `x`", "invalid type: string \"a\",
// expected a boolean", …) with the position the reader recorded. Records
// read with these through json/record.h.

#include "json/json.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::json {

// How a found value is described in "invalid type" and "invalid value"
// messages: `null`, `boolean `true``, `integer `5``, `integer `-5``,
// `floating point `1.5``, `string "a"` (the text as it is, in double
// quotes), `sequence`, `map`.
std::string describe(Value const& value);

// "invalid type: {describe(found)}, expected {expected}" at found.end().
Error invalid_type(Value const& found, std::string_view expected);
// "invalid value: {describe(found)}, expected {expected}" at found.end().
Error invalid_value(Value const& found, std::string_view expected);
// "missing field `{key}`".
Error missing_field(std::string_view key, Position position = {});
// "duplicate field `{key}`".
Error duplicate_field(std::string_view key, Position position = {});
// "unknown variant `{got}`, expected one of `a`, `b`, `c`"; with a single
// name "expected `a`"; with none "there are no variants".
Error unknown_variant(std::string_view got, std::span<std::string_view const> names, Position position = {});
Error unknown_variant(std::string_view got, std::initializer_list<std::string_view> names, Position position = {});
// "invalid length {count}, expected {expected}".
Error invalid_length(std::size_t count, std::string_view expected, Position position = {});
// Any other message at a position.
Error custom(std::string message, Position position = {});

// Field readers used by record decoders. Each checks the JSON kind and
// answers the wrong-kind message with the expectation shown.
Result<bool> read_bool(Value const& value);                 // "a boolean"
Result<std::string> read_string(Value const& value);        // "a string"
Result<double> read_f64(Value const& value);                // "f64": any number
Result<std::uint64_t> read_u64(Value const& value);         // "u64"
Result<std::uint64_t> read_usize(Value const& value);       // "usize"
Result<std::uint32_t> read_u32(Value const& value);         // "u32"
Result<std::int32_t> read_i32(Value const& value);          // "i32"
Result<std::uint8_t> read_u8(Value const& value);           // "u8"

}

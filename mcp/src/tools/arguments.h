#pragma once

// The shared readers of tool arguments. `arguments` is always a JSON
// object; keys a tool does not read are ignored. Texts come back as views
// into the arguments, which outlive the call.

#include "json/json.h"
#include "tools/tool.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// The member must be a JSON string, else "\"{key}\" is required and must
// be a string" (absent, null and every other type alike).
[[nodiscard]] Expected<std::string_view, ToolError> required_text_argument(json::Value const& arguments, std::string_view key);

// The text when the member is a JSON string; not given otherwise, never an
// error.
[[nodiscard]] std::optional<std::string_view> optional_text_argument(json::Value const& arguments, std::string_view key);

// The same, as a text of its own.
[[nodiscard]] std::optional<std::string> optional_string_argument(json::Value const& arguments, std::string_view key);

// The longest file or folder name, in bytes, that the file systems here
// take (NAME_MAX).
inline constexpr std::size_t longest_name = 255;

// Refuses a path or name argument that holds a name (a part between "/"
// or "\\") longer than longest_name, which the system would refuse only
// once something is made: "\"{key}\" holds a name of {n} bytes; a file or
// folder name can be at most 255 bytes".
[[nodiscard]] Expected<void, ToolError> check_name_lengths(std::string_view key, std::string_view text);

// required_text_argument of a path or name, refused as check_name_lengths
// refuses.
[[nodiscard]] Expected<std::string_view, ToolError> required_path_argument(json::Value const& arguments, std::string_view key);

// optional_text_argument of a path or name, refused as check_name_lengths
// refuses; a member that is not a string is not given.
[[nodiscard]] Expected<std::optional<std::string_view>, ToolError> optional_path_argument(json::Value const& arguments, std::string_view key);

// The member counts when it is a JSON number written as a whole number
// from 0 to 2^64-1; a negative number, one written with a fraction or an
// exponent (3.0, 3e0), a string or null does not.
[[nodiscard]] std::optional<std::uint64_t> optional_whole_number(json::Value const& arguments, std::string_view key);

// optional_whole_number of `index`.
[[nodiscard]] std::optional<std::uint64_t> read_optional_index(json::Value const& arguments);

// The texts a tool that needs `index` fails with.
enum class IndexRefusal {
    // "\"index\" is required and must be a whole number"
    WholeNumber,
    // "\"index\" is required"
    Required,
};
[[nodiscard]] Expected<std::uint64_t, ToolError> required_index(json::Value const& arguments, IndexRefusal refusal);
// The same for any member; the texts name `key`.
[[nodiscard]] Expected<std::uint64_t, ToolError> required_whole_number(json::Value const& arguments, std::string_view key, IndexRefusal refusal);

// Any JSON number as a 64-bit float (whole numbers converted); not given
// for every other type, never an error.
[[nodiscard]] std::optional<double> read_optional_number(json::Value const& arguments, std::string_view key);

// JSON true or false as given; any other value (or none) is not given,
// never an error.
[[nodiscard]] std::optional<bool> optional_bool_argument(json::Value const& arguments, std::string_view key);

// True only for the JSON value true.
[[nodiscard]] bool read_optional_bool(json::Value const& arguments, std::string_view key);

// For the booleans a tool refuses to guess: absent and null are not given,
// true and false are the value, anything else fails with "\"{key}\" must
// be true or false".
[[nodiscard]] Expected<std::optional<bool>, ToolError> read_true_or_false(json::Value const& arguments, std::string_view key);

// "\"{key}\" must be true or false", shared with tools that walk their
// members themselves.
[[nodiscard]] ToolError must_be_true_or_false(std::string_view key);

}

#pragma once

// Fills the "{}" placeholders of a fixed message template in order. The
// shared core cannot use <format> (missing from the front end's libc++).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tarnwick {

// Appends `pattern` to `sink` with each "{}" replaced by the next argument;
// placeholders beyond the arguments stay as they are.
void fill_template(std::string& sink, std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Convenience form that answers the filled text.
[[nodiscard]] std::string filled(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// Decimal digits of an unsigned number.
[[nodiscard]] std::string decimal(std::uint64_t value);

// The shortest decimal text that reads back as the same double ("0.25").
[[nodiscard]] std::string shortest_decimal(double value);

}

#pragma once

// Conversions between doubles and their JSON text. The standard library's
// <charconv> float conversions are used where the library has them; the
// front end's libc++ lacks both directions, so each has a fallback over the
// C library (which is exact there) that is also built and tested on the host.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::json::float_text {

// The shortest decimal digits that read back to `value` (finite, not
// zero): digits without leading or trailing zeros, and the exponent of
// the first digit, so value ≈ 0.d1d2d3… × 10^(exponent + 1).
struct Digits {
    char digits[20] {};
    int count { 0 };
    int exponent { 0 };
};

Digits shortest_digits(double value);
Digits shortest_digits_fallback(double value);

// Appends the writer's form of a finite double: "-0.0", "4.0", "0.1",
// "1e16", "1.5e-7", "1.7976931348623157e308".
void append_float(std::string& out, double value);
// The same text into `buffer`, which must hold at least 32 bytes; answers
// its length.
std::size_t format_float(double value, char* buffer);

// Converts a number whose text already passed the JSON number grammar,
// rounding correctly. Answers false when the value is too large for a
// double; too small a value becomes a zero of the number's sign.
bool parse(std::string_view text, double& out);
bool parse_fallback(std::string_view text, double& out);

}

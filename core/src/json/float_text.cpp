/*
 * Writes finite doubles as their shortest round-tripping decimal text and reads grammar-checked
 * number text back. On the way out, a scientific text from to_chars or from the snprintf search is
 * reduced to Digits, which format_float lays out in plain or exponent form. On the way in,
 * parse_with measures the number's magnitude, settles zeros and hopeless sizes itself, and passes
 * the rest to a converter. Compile-time tests pick the converter and the digit source, while the
 * fallbacks are built in every configuration. The fallbacks follow the process locale's radix
 * character and overwrite errno.
 */
#include "json/float_text.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__GLIBCXX__) && defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 11
#    define TARNWICK_HAS_FLOAT_TO_CHARS 1
#    define TARNWICK_HAS_FLOAT_FROM_CHARS 1
#elif defined(_LIBCPP_VERSION)
#    if _LIBCPP_VERSION >= 14000
// Writing and reading are tested apart: a libc++ with only to_chars formats through it and still
// parses through strtod.
#        define TARNWICK_HAS_FLOAT_TO_CHARS 1
#    endif
#    if _LIBCPP_VERSION >= 200000
#        define TARNWICK_HAS_FLOAT_FROM_CHARS 1
#    endif
#endif

namespace tarnwick::json::float_text {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits and exponent out of a "%e"-like text ("1.25e+02",
// "1e-07"); any radix character the locale put in is skipped.
Digits digits_from_scientific(char const* text, std::size_t length)
{
    Digits result;
    std::size_t at = 0;
    if (at < length && text[at] == '-')
        ++at;
    for (; at < length && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (!is_digit(text[at]))
            continue;
        // The array holds 20 digits and the callers bring at most 18: 17 significant ones and the
        // zero that ends a fallback candidate.
        if (result.count < static_cast<int>(sizeof result.digits))
            result.digits[result.count++] = text[at];
    }
    int exponent = 0;
    bool negative = false;
    if (at < length)
        ++at;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    for (; at < length && is_digit(text[at]); ++at)
        exponent = exponent * 10 + (text[at] - '0');
    result.exponent = negative ? -exponent : exponent;
    // The exponent belongs to the first digit, so dropping trailing zeros leaves it right:
    // 1.50e+02 becomes digits 15 with exponent 2. One digit always stays.
    while (result.count > 1 && result.digits[result.count - 1] == '0')
        --result.count;
    return result;
}

// strtod with the number's '.' turned into the C library's current radix
// character, so a process locale with a decimal comma reads it the same.
double locale_safe_strtod(std::string_view text, bool& out_of_range)
{
    char const* radix = std::localeconv()->decimal_point;
    std::size_t radix_length = radix ? std::strlen(radix) : 0;
    if (radix_length == 0) {
        radix = ".";
        radix_length = 1;
    }
    // The copy also supplies the terminating zero that strtod needs and a string_view need not
    // have.
    std::string buffer;
    buffer.reserve(text.size() + radix_length);
    for (char c : text) {
        if (c == '.')
            buffer.append(radix, radix_length);
        else
            buffer.push_back(c);
    }
    // strtod does not clear errno on success, so a leftover ERANGE would be taken for its own.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(buffer.c_str(), &end);
    // ERANGE may also report underflow, where the tiny or zero result is still usable, so only an
    // infinity counts as out of range.
    out_of_range = errno == ERANGE && std::isinf(value);
    return value;
}

bool reads_back(char const* text, double value)
{
    bool out_of_range = false;
    // Exact equality is meant: the text must give this very double, not one close to it.
    return locale_safe_strtod(text, out_of_range) == value;
}

// The exponent of the number's first significant digit, saturated far
// beyond the double range; `zero` when every digit is zero.
struct Magnitude {
    long long exponent { 0 };
    bool zero { true };
    // Leading zeros count as well, so e0000002 gives 7; parse_with uses this to spot long
    // exponents.
    std::size_t exponent_digits { 0 };
};

// In 0.00012e3 the first nonzero digit stands at exponent -4 and the written exponent adds 3,
// giving -1, as for 0.12. In 120 it is the leading digit, at 2.
Magnitude magnitude_of(std::string_view text)
{
    Magnitude result;
    std::size_t at = text.empty() || text[0] != '-' ? 0 : 1;
    long long leading = 0;
    long long position = 0; // exponent of the digit at `at`
    std::size_t integer_start = at;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    position = static_cast<long long>(at - integer_start) - 1;
    bool found = false;
    for (std::size_t i = integer_start; i < at; ++i, --position) {
        if (text[i] != '0') {
            leading = position;
            found = true;
            break;
        }
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        long long fraction_position = -1;
        for (; at < text.size() && is_digit(text[at]); ++at, --fraction_position) {
            // Once a nonzero digit is found, the loop only moves on towards the exponent.
            if (!found && text[at] != '0') {
                leading = fraction_position;
                found = true;
            }
        }
    }
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        std::size_t digits_start = at;
        for (; at < text.size() && is_digit(text[at]); ++at) {
            // Growth stops once the value has ten digits, so an exponent of any length cannot
            // overflow.
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (text[at] - '0');
        }
        result.exponent_digits = at - digits_start;
        if (negative)
            exponent = -exponent;
    }
    result.zero = !found;
    result.exponent = leading + exponent;
    return result;
}

// The same number with a short exponent: all its digits, then "e" and the
// exponent adjusted for the dropped decimal point.
std::string with_short_exponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t at = 0;
    if (text[0] == '-') {
        out.push_back('-');
        ++at;
    }
    long long fraction_digits = 0;
    bool in_fraction = false;
    for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
        if (text[at] == '.') {
            in_fraction = true;
            continue;
        }
        out.push_back(text[at]);
        if (in_fraction)
            ++fraction_digits;
    }
    long long exponent = 0;
    if (at < text.size()) {
        ++at;
        bool negative = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        for (; at < text.size(); ++at) {
            if (exponent < 1'000'000'000'000LL)
                exponent = exponent * 10 + (text[at] - '0');
        }
        if (negative)
            exponent = -exponent;
    }
    out.push_back('e');
    out += std::to_string(exponent - fraction_digits);
    return out;
}

using Converter = bool (*)(std::string_view, double&, bool& out_of_range);

// Answers true every time, relying on the number grammar having been checked beforehand.
bool convert_with_fallback(std::string_view text, double& out, bool& out_of_range)
{
    out = locale_safe_strtod(text, out_of_range);
    return true;
}

#if defined(TARNWICK_HAS_FLOAT_FROM_CHARS)
bool convert_with_charconv(std::string_view text, double& out, bool& out_of_range)
{
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    out_of_range = false;
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports both overflow and rounding to zero this way;
        // the caller tells them apart by magnitude.
        out_of_range = true;
        out = 0;
        return true;
    }
    // The whole text must be consumed; stopping early counts as a failure and leaves out
    // untouched.
    if (result.ec != std::errc {} || result.ptr != text.data() + text.size())
        return false;
    out = value;
    return true;
}
#endif

bool parse_with(std::string_view text, double& out, Converter convert)
{
    bool negative = !text.empty() && text[0] == '-';
    // Kept apart so that -0.0, and negative numbers too small for a double, keep their sign.
    double zero = negative ? -0.0 : 0.0;
    Magnitude magnitude = magnitude_of(text);
    if (magnitude.zero) {
        out = zero;
        return true;
    }
    // The largest double is about 1.8e308, so beyond 310 the digits no longer matter. Closer cases
    // are left to the converter, which rounds exactly.
    if (magnitude.exponent > 310)
        return false;
    // The smallest double above zero is about 4.9e-324, so numbers this small round to zero.
    if (magnitude.exponent < -400) {
        out = zero;
        return true;
    }

    double value = 0;
    bool out_of_range = false;
    bool converted = false;
    if (magnitude.exponent_digits > 6) {
        std::string shorter = with_short_exponent(text);
        converted = convert(shorter, value, out_of_range);
    } else {
        converted = convert(text, value, out_of_range);
    }
    assert(converted && "the number grammar was checked before conversion");
    if (!converted)
        return false;
    if (out_of_range || std::isinf(value)) {
        // Only sizes near the ends of the double range get here, so the exponent's sign tells them
        // apart: 1e309 is refused, while 1e-350 becomes a zero.
        if (magnitude.exponent >= 0 || std::isinf(value))
            return false;
        out = value == 0 ? zero : value;
        return true;
    }
    out = value;
    return true;
}

}

Digits shortest_digits_fallback(double value)
{
    // The correctly rounded text of each precision in turn; where a power
    // of two leaves a narrower gap below the value, the next decimal above
    // may read back while the nearest one does not, so it is tried too.
    char buffer[40];
    double magnitude = std::fabs(value);
    // Seventeen significant digits identify any double, so the search ends there at the latest;
    // 0.1 already reads back with one. The format is given one less because %e counts only the
    // digits after the point.
    for (int precision = 1; precision <= 17; ++precision) {
        int length = std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
        Digits nearest = digits_from_scientific(buffer, static_cast<std::size_t>(length));
        if (reads_back(buffer, magnitude))
            return nearest;
        // Rebuild all `precision` digits (trailing zeros included) and add
        // one in the last place.
        char digits[20];
        int count = 0;
        for (int i = 0; i < length && buffer[i] != 'e'; ++i) {
            if (is_digit(buffer[i]))
                digits[count++] = buffer[i];
        }
        int exponent = nearest.exponent;
        int i = count - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        // Every digit was a nine and the carry ran off the front: 999 with exponent 3 becomes 100
        // with exponent 4.
        if (i < 0) {
            digits[0] = '1';
            for (int j = 1; j < count; ++j)
                digits[j] = '0';
            ++exponent;
        } else {
            ++digits[i];
        }
        char candidate[40];
        int at = 0;
        candidate[at++] = digits[0];
        candidate[at++] = '.';
        for (int j = 1; j < count; ++j)
            candidate[at++] = digits[j];
        // This zero puts a digit after the point even at precision 1, as in 2.0e5, without
        // changing the value; digits_from_scientific strips it again.
        candidate[at++] = '0';
        std::snprintf(candidate + at, sizeof candidate - static_cast<std::size_t>(at), "e%d", exponent);
        if (reads_back(candidate, magnitude))
            return digits_from_scientific(candidate, std::strlen(candidate));
    }
    int length = std::snprintf(buffer, sizeof buffer, "%.16e", magnitude);
    return digits_from_scientific(buffer, static_cast<std::size_t>(length));
}

Digits shortest_digits(double value)
{
#if defined(TARNWICK_HAS_FLOAT_TO_CHARS)
    char buffer[40];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    return digits_from_scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
#else
    return shortest_digits_fallback(value);
#endif
}

std::size_t format_float(double value, char* buffer)
{
    assert(std::isfinite(value) && "non-finite floats are written as null by the caller");
    char* out = buffer;
    // Tests the sign bit because -0.0 < 0 is false and the minus would be lost.
    if (std::signbit(value))
        *out++ = '-';
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return static_cast<std::size_t>(out + 3 - buffer);
    }

    Digits d = shortest_digits(value);
    // Laid out like the Ryu "pretty" form: plain decimals for
    // 1e-5 <= |x| < 1e16, exponent form outside.
    int const length = d.count;
    // 1234.5 has digits 12345 and exponent 3, so four digits stand before the point.
    int const point = d.exponent + 1; // digits before the decimal point
    auto put = [&](char const* from, int count) {
        std::memcpy(out, from, static_cast<std::size_t>(count));
        out += count;
    };
    auto zeros = [&](int count) {
        std::memset(out, '0', static_cast<std::size_t>(count));
        out += count;
    };
    if (point > 0 && point <= 16) {
        // 1500 has digits 15 and point 4, so two zeros and ".0" complete it as 1500.0.
        if (length <= point) {
            put(d.digits, length);
            zeros(point - length);
            put(".0", 2);
        } else {
            put(d.digits, point);
            *out++ = '.';
            put(d.digits + point, length - point);
        }
        return static_cast<std::size_t>(out - buffer);
    }
    // 0.00015 has digits 15 and point -3, so three zeros go between "0." and the digits.
    if (point > -5 && point <= 0) {
        put("0.", 2);
        zeros(-point);
        put(d.digits, length);
        return static_cast<std::size_t>(out - buffer);
    }
    *out++ = d.digits[0];
    if (length > 1) {
        *out++ = '.';
        put(d.digits + 1, length - 1);
    }
    *out++ = 'e';
    // to_chars writes no plus sign and no padding, hence 1e16 and not 1e+16. The bound is the 32
    // bytes the caller must provide; a sign, 17 digits, a point and e-308 take 24.
    auto result = std::to_chars(out, buffer + 32, d.exponent);
    return static_cast<std::size_t>(result.ptr - buffer);
}

void append_float(std::string& out, double value)
{
    char buffer[32];
    // format_float fills the buffer while the arguments are evaluated, before append reads it.
    out.append(buffer, format_float(value, buffer));
}

bool parse(std::string_view text, double& out)
{
#if defined(TARNWICK_HAS_FLOAT_FROM_CHARS)
    return parse_with(text, out, convert_with_charconv);
#else
    return parse_with(text, out, convert_with_fallback);
#endif
}

// Takes the strtod route even where parse uses from_chars; the magnitude checks are shared, so
// only the converter can differ.
bool parse_fallback(std::string_view text, double& out)
{
    return parse_with(text, out, convert_with_fallback);
}

}

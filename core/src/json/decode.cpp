/*
 * Turns parsed values into plain C++ types and words the errors for values that do not fit. Each
 * reader checks the kind first, then for integers the range, and answers either the converted
 * value or an Error placed where the found value ended. Wrong-kind and out-of-range messages both
 * go through kind_error, which lets describe render the found value. The other error builders work
 * from names, counts and a position handed in by the caller. No state is kept between calls.
 */
#include "json/decode.h"

#include "json/float_text.h"
#include "util/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnwick::json {

namespace {

void append_decimal(std::string& out, Number const& number)
{
    // The longest 64-bit integers, 18446744073709551615 and -9223372036854775808, take 20
    // characters, so to_chars has room enough and its error code is not looked at.
    char buffer[24];
    auto result = number.kind() == Number::Kind::Signed
        ? std::to_chars(buffer, buffer + sizeof buffer, number.as_signed())
        : std::to_chars(buffer, buffer + sizeof buffer, number.as_unsigned());
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void append_hex(std::string& out, std::uint32_t code)
{
    char buffer[12];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, code, 16);
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// A string inside a message: quoted, with quotes, backslashes and control
// characters escaped the way a Rust debug string shows them.
void append_quoted(std::string& out, std::string_view text)
{
    // Invalid UTF-8 goes through lossy first, because the loop below copies bytes from 0x80 up as
    // they are, apart from the C1 pairs.
    std::string valid = utf8::is_valid(text) ? std::string(text) : utf8::lossy(text);
    out.push_back('"');
    for (std::size_t i = 0; i < valid.size(); ++i) {
        auto c = static_cast<unsigned char>(valid[i]);
        switch (c) {
        case '"':
            out.append("\\\"");
            continue;
        case '\\':
            out.append("\\\\");
            continue;
        case '\n':
            out.append("\\n");
            continue;
        case '\r':
            out.append("\\r");
            continue;
        case '\t':
            out.append("\\t");
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F) {
            out.append("\\u{");
            append_hex(out, c);
            out.push_back('}');
            continue;
        }
        // C1 controls, U+0080..U+009F, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < valid.size()) {
            auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                out.append("\\u{");
                append_hex(out, next);
                out.push_back('}');
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    out.push_back('"');
}

Error kind_error(char const* lead, Value const& found, std::string_view expected)
{
    std::string message = lead;
    message += describe(found);
    message += ", expected ";
    message += expected;
    return Error { std::move(message), found.end() };
}

// An integer in [low, high]: integers outside are the invalid-value
// error, other values the invalid-type error, both naming `expected`.
template<typename T>
Result<T> read_integer(Value const& value, char const* expected)
{
    // A float is refused by kind even when it is whole: 3.0 read as u8 is an invalid type, while
    // 300 is an invalid value.
    if (!value.is_number() || value.as_number().is_float())
        return invalid_type(value, expected);
    Number const& number = value.as_number();
    if (number.is_unsigned()) {
        // The limit is widened to 64 bits rather than the number narrowed, since 300 cast to u8
        // first would become 44 and pass.
        if (number.as_unsigned() > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return invalid_value(value, expected);
        return static_cast<T>(number.as_unsigned());
    }
    // Non-negative numbers are stored as Unsigned, so what arrives here is negative and only the
    // lower bound is left to test.
    if constexpr (std::numeric_limits<T>::is_signed) {
        if (number.as_signed() < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
            return invalid_value(value, expected);
        return static_cast<T>(number.as_signed());
    } else {
        // A negative number has the right kind but no place in an unsigned T, so -1 read as u32 is
        // an invalid value.
        return invalid_value(value, expected);
    }
}

}

std::string describe(Value const& value)
{
    std::string out;
    switch (value.type()) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Type::Number: {
        Number const& number = value.as_number();
        if (number.is_integer()) {
            out = "integer `";
            append_decimal(out, number);
        } else {
            out = "floating point `";
            // append_float takes finite values only, so NaN and the infinities are spelled out
            // here.
            if (std::isfinite(number.as_float()))
                float_text::append_float(out, number.as_float());
            else if (std::isnan(number.as_float()))
                out += "NaN";
            else
                out += number.as_float() > 0 ? "inf" : "-inf";
        }
        out.push_back('`');
        return out;
    }
    case Type::String:
        out = "string ";
        append_quoted(out, value.as_string());
        return out;
    case Type::Array:
        return "sequence";
    case Type::Object:
        return "map";
    }
    return out;
}

Error invalid_type(Value const& found, std::string_view expected)
{
    return kind_error("invalid type: ", found, expected);
}

Error invalid_value(Value const& found, std::string_view expected)
{
    return kind_error("invalid value: ", found, expected);
}

// With the default position the error counts as unplaced, and its text carries no line or column.
Error missing_field(std::string_view key, Position position)
{
    return Error { "missing field `" + std::string(key) + "`", position };
}

Error duplicate_field(std::string_view key, Position position)
{
    return Error { "duplicate field `" + std::string(key) + "`", position };
}

Error unknown_variant(std::string_view got, std::initializer_list<std::string_view> names, Position position)
{
    // The span only borrows the list's storage, which outlasts this call; the names are copied
    // into the message.
    return unknown_variant(got, std::span<std::string_view const>(names.begin(), names.size()), position);
}

Error unknown_variant(std::string_view got, std::span<std::string_view const> names, Position position)
{
    std::string message = "unknown variant `" + std::string(got) + "`, ";
    if (names.size() == 0) {
        message += "there are no variants";
        return Error { std::move(message), position };
    }
    message += names.size() == 1 ? "expected " : "expected one of ";
    bool first = true;
    for (auto name : names) {
        if (!first)
            message += ", ";
        first = false;
        message.push_back('`');
        message += name;
        message.push_back('`');
    }
    return Error { std::move(message), position };
}

Error invalid_length(std::size_t count, std::string_view expected, Position position)
{
    return Error { "invalid length " + std::to_string(count) + ", expected " + std::string(expected), position };
}

Error custom(std::string message, Position position)
{
    return Error { std::move(message), position };
}

// Nothing is coerced: the number 1 and the string "true" are both invalid types.
Result<bool> read_bool(Value const& value)
{
    if (!value.is_bool())
        return invalid_type(value, "a boolean");
    return value.as_bool();
}

Result<std::string> read_string(Value const& value)
{
    if (!value.is_string())
        return invalid_type(value, "a string");
    // The result holds its own copy, so it outlives the value it was read from.
    return value.as_string();
}

Result<double> read_f64(Value const& value)
{
    if (!value.is_number())
        return invalid_type(value, "f64");
    // Integers are accepted too; one beyond 2^53 may lose its lowest digits in a double.
    return value.as_number().to_double();
}

Result<std::uint64_t> read_u64(Value const& value)
{
    return read_integer<std::uint64_t>(value, "u64");
}

// The range is 64 bits whatever the platform's size_t; only the name in the message differs from
// read_u64.
Result<std::uint64_t> read_usize(Value const& value)
{
    return read_integer<std::uint64_t>(value, "usize");
}

Result<std::uint32_t> read_u32(Value const& value)
{
    return read_integer<std::uint32_t>(value, "u32");
}

// The one reader here that takes negative integers, from -2147483648 up to 2147483647.
Result<std::int32_t> read_i32(Value const& value)
{
    return read_integer<std::int32_t>(value, "i32");
}

Result<std::uint8_t> read_u8(Value const& value)
{
    return read_integer<std::uint8_t>(value, "u8");
}

}

/*
 * Feeds JSON texts to the reader and checks what comes back: number kinds and rounding, decoded
 * strings, repeated keys, source positions and canonical order. Values arrive through parse_ok,
 * apart from one direct call of parse_canonical, and several tests run over a table of inputs and
 * expected results. Where a test also sends the value through write, it pins reader and writer
 * together, so a failure there can come from either side.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick::json;

// ADD_FAILURE records a refusal without leaving the function, because the fatal macros return void
// and cannot stand in a function that returns a Value. The caller then goes on with a default
// Value.
Value parse_ok(std::string_view text)
{
    auto result = parse(text);
    if (!result.ok()) {
        ADD_FAILURE() << "refused " << text << ": " << result.error().text();
        return Value();
    }
    return std::move(result).value();
}

TEST(JsonReaderValues, NumbersKeepTheirKind)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        Number::Kind kind;
        std::string_view written;
    };
    // Whole numbers stay integers while they fit: 18446744073709551615 is 2^64 - 1 and Unsigned,
    // one more is a Float. -0 is a Float because an integer has no negative zero. Nonzero floats
    // are written plainly from 0.00001 up to, but not including, 1e16. 12345678901234567.0 lies
    // midway between two doubles, goes to the even one and is written 1.2345678901234568e16.
    Case const cases[] = {
        { "zero", "0", Number::Kind::Unsigned, "0" },
        { "u64 max", "18446744073709551615", Number::Kind::Unsigned, "18446744073709551615" },
        { "past u64", "18446744073709551616", Number::Kind::Float, "1.8446744073709552e19" },
        { "negative", "-5", Number::Kind::Signed, "-5" },
        { "i64 min", "-9223372036854775808", Number::Kind::Signed, "-9223372036854775808" },
        { "past i64", "-9223372036854775809", Number::Kind::Float, "-9.223372036854776e18" },
        { "negative zero keeps its sign", "-0", Number::Kind::Float, "-0.0" },
        { "whole float", "1.0", Number::Kind::Float, "1.0" },
        { "exponent makes a float", "1e2", Number::Kind::Float, "100.0" },
        { "capital exponent with sign", "1E+2", Number::Kind::Float, "100.0" },
        { "negative float zero", "-0.0", Number::Kind::Float, "-0.0" },
        { "tenth", "0.1", Number::Kind::Float, "0.1" },
        { "quarter past three", "3.25", Number::Kind::Float, "3.25" },
        { "plain limit", "1e16", Number::Kind::Float, "1e16" },
        { "below plain limit", "9999999999999998.0", Number::Kind::Float, "9999999999999998.0" },
        { "smallest plain", "0.00001", Number::Kind::Float, "0.00001" },
        { "below smallest plain", "0.000001", Number::Kind::Float, "1e-6" },
        { "small with digits", "1.5e-7", Number::Kind::Float, "1.5e-7" },
        { "negative small", "-1e-7", Number::Kind::Float, "-1e-7" },
        { "smallest subnormal", "5e-324", Number::Kind::Float, "5e-324" },
        { "rounds up to the smallest subnormal", "2.4703282292062328e-324", Number::Kind::Float, "5e-324" },
        { "largest double", "1.7976931348623157e308", Number::Kind::Float, "1.7976931348623157e308" },
        { "largest double spelled longer", "1.7976931348623158e308", Number::Kind::Float, "1.7976931348623157e308" },
        { "underflow to zero", "1e-400", Number::Kind::Float, "0.0" },
        { "negative underflow", "-1e-400", Number::Kind::Float, "-0.0" },
        { "zero with a huge exponent", "0e99999999999", Number::Kind::Float, "0.0" },
        { "huge negative exponent", "7e-99999999999", Number::Kind::Float, "0.0" },
        { "exponent with leading zeros", "1e0000000000000000002", Number::Kind::Float, "100.0" },
        { "many digits", "3.14159265358979323846264338327950288419716939937510", Number::Kind::Float, "3.141592653589793" },
        { "long integer becomes float", "123456789012345678901234567890", Number::Kind::Float, "1.2345678901234568e29" },
        { "sixteen digits", "1234567890123456.7", Number::Kind::Float, "1234567890123456.8" },
        { "seventeen digits", "12345678901234567.0", Number::Kind::Float, "1.2345678901234568e16" },
        { "exponent form of a big whole", "1.5e300", Number::Kind::Float, "1.5e300" },
    };
    for (auto const& c : cases) {
        Value value = parse_ok(c.input);
        // Fatal, since as_number is called next on the same value.
        ASSERT_TRUE(value.is_number()) << c.name;
        EXPECT_EQ(value.as_number().kind(), c.kind) << c.name;
        EXPECT_EQ(write(value), c.written) << c.name;
    }
}

TEST(JsonReaderValues, FloatsAreCorrectlyRounded)
{
    // Values where a naive multiply-by-powers-of-ten conversion is off by
    // one unit in the last place.
    struct Case {
        std::string_view input;
        double expected;
    };
    // 9007199254740993 is 2^53 + 1, midway between two doubles, and the tie goes to the even one,
    // ...992. The last two texts differ in their final digit alone: ending in 5 it is exactly 1 +
    // 2^-53, a tie that gives 1.0, while ending in 6 it must round up, so no digit may be dropped.
    Case const cases[] = {
        { "2.2250738585072011e-308", 2.2250738585072011e-308 },
        { "9007199254740993.0", 9007199254740992.0 },
        { "9007199254740995.0", 9007199254740996.0 },
        { "0.3", 0.3 },
        { "1e23", 1e23 },
        { "8.41e21", 8.41e21 },
        { "5.5626846462680035e-309", 5.5626846462680035e-309 },
        { "4.9406564584124654e-324", 4.9406564584124654e-324 },
        { "1.00000000000000011102230246251565404236316680908203125", 1.0 },
        { "1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002 },
    };
    for (auto const& c : cases) {
        Value value = parse_ok(c.input);
        ASSERT_TRUE(value.is_number()) << c.input;
        // Compared exactly, as a tolerance would hide errors of one unit.
        EXPECT_EQ(value.as_number().as_float(), c.expected) << c.input;
    }
}

TEST(JsonReaderValues, Strings)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // The surrogate pair is one code point: 0x3C shifted left by ten, plus 0x3AC and 0x10000, is
    // U+1F3AC, or F0 9F 8E AC in UTF-8. The nul case passes its length because a string_view of
    // the bare literal would stop at the zero byte.
    Case const cases[] = {
        { "plain", "\"abc\"", "abc" },
        { "empty", "\"\"", "" },
        { "short escapes", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t" },
        { "nul escape", "\"a\\u0000b\"", std::string_view("a\0b", 3) },
        { "BMP escape", "\"\\u00e9\\u20AC\"", "\xC3\xA9\xE2\x82\xAC" },
        { "surrogate pair", "\"\\ud83c\\udfac\"", "\xF0\x9F\x8E\xAC" },
        { "highest code point", "\"\\udbff\\udfff\"", "\xF4\x8F\xBF\xBF" },
        { "raw UTF-8", "\"caf\xC3\xA9 \xF0\x9F\x8E\xAC\"", "caf\xC3\xA9 \xF0\x9F\x8E\xAC" },
        { "delete is not a control character here", "\"\x7F\"", "\x7F" },
        { "escaped and raw mixed", "\"a\\nb\xC3\xA9\\tc\"", "a\nb\xC3\xA9\tc" },
    };
    for (auto const& c : cases) {
        Value value = parse_ok(c.input);
        ASSERT_TRUE(value.is_string()) << c.name;
        EXPECT_EQ(value.as_string(), c.expected) << c.name;
    }
}

TEST(JsonReaderValues, WhiteSpaceAroundAndInside)
{
    Value value = parse_ok(" \t\r\n[ 1 ,\r\n\t{ \"a\" : null } ] \n");
    ASSERT_TRUE(value.is_array());
    ASSERT_EQ(value.as_array().size(), 2u);
    EXPECT_TRUE(value.as_array()[1].find("a")->is_null());
}

TEST(JsonReaderValues, RepeatedKeysAreAllKept)
{
    Value value = parse_ok("{\"a\":1,\"b\":2,\"a\":3}");
    // All three members stay in the object; find and canonical both settle on the last "a".
    ASSERT_EQ(value.as_object().size(), 3u);
    EXPECT_EQ(value.find("a")->as_number().as_unsigned(), 3u);
    Value canonical = value.canonical();
    EXPECT_EQ(write(canonical), "{\"a\":3,\"b\":2}");
}

TEST(JsonReaderValues, EndPositions)
{
    Value value = parse_ok("[\n  1,\n  \"ab\",\n  {\"k\": true},\n  []\n]");
    auto const& items = value.as_array();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].end(), (Position { 2, 3 }));
    EXPECT_EQ(items[1].end(), (Position { 3, 6 }));
    EXPECT_EQ(items[2].end(), (Position { 4, 13 }));
    EXPECT_EQ(items[2].as_object()[0].value.end(), (Position { 4, 12 }));
    EXPECT_EQ(items[2].as_object()[0].key_end, (Position { 4, 6 }));
    EXPECT_EQ(items[3].end(), (Position { 5, 4 }));
    EXPECT_EQ(value.end(), (Position { 6, 1 }));
    EXPECT_FALSE(Value(1).end().known());
}

TEST(JsonReaderValues, MemberSourceSpans)
{
    std::string_view text = "{ \"a\" : [1,  2] ,\n  \"b\":\"x\\ty\", \"c\":-1.50e3, \"d\" :{ }}";
    Value value = parse_ok(text);
    struct Case {
        std::string_view key;
        std::string_view source;
    };
    Case const cases[] = {
        { "a", "[1,  2]" },
        { "b", "\"x\\ty\"" },
        { "c", "-1.50e3" },
        { "d", "{ }" },
    };
    auto const& members = value.as_object();
    // Fatal, because the loop uses the same index for the four cases.
    ASSERT_EQ(members.size(), 4u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].key, cases[i].key);
        // The span cuts the value out of the input as written: "a" has offset 8 and length 7, with
        // both inner spaces kept, and "c" keeps its trailing zero.
        EXPECT_EQ(text.substr(members[i].value_offset, members[i].value_length), cases[i].source) << cases[i].key;
    }
}

TEST(JsonReaderValues, CanonicalSortsByBytesRecursively)
{
    // Bytes decide the order, so capitals come before small letters. The later "b" replaces the
    // earlier one whole, and the object inside the list is sorted too.
    Value value = parse_ok("{\"b\":{\"z\":1,\"\xC3\xA9\":2,\"Z\":3},\"a\":[{\"y\":1,\"x\":2}],\"B\":0,\"b\":{\"q\":1}}");
    EXPECT_EQ(write(value.canonical()), "{\"B\":0,\"a\":[{\"x\":2,\"y\":1}],\"b\":{\"q\":1}}");
    auto parsed = parse_canonical("{\"z\":1,\"\xC3\xA9\":2,\"Z\":3,\"z\":4}");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(write(parsed.value()), "{\"Z\":3,\"z\":4,\"\xC3\xA9\":2}");
    // Positions survive canonical().
    auto const& first = parsed.value().as_object()[0];
    // Columns count bytes: the accented key takes four with its quotes, which puts the closing
    // quote of "Z" at 17 rather than 16.
    EXPECT_EQ(first.key_end, (Position { 1, 17 }));
}

}

/*
 * Checks the layer that turns parsed JSON values into typed C++ values and words the errors when
 * that fails. Texts are parsed first, then handed to describe() or to a read_ function, and the
 * resulting message is compared word for word. The error builders are also called directly, with
 * and without a position, to fix their wording apart from any reader.
 */
#include "json/decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace tarnwick::json;

// A text that fails to parse marks the test as failed but still yields a default Value, so the
// remaining table rows run.
Value parse_ok(std::string_view text)
{
    auto result = parse(text);
    EXPECT_TRUE(result.ok()) << text;
    return result.ok() ? std::move(result).value() : Value();
}

TEST(JsonDecode, Describe)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // Whether a number counts as an integer depends on its spelling and size. 2.0 and 1e2 are
    // floating point although they are whole, 18446744073709551616 is one past the largest
    // unsigned 64-bit integer and falls back to a double, and -0 becomes a double because an
    // integer could not keep the sign.
    Case const cases[] = {
        { "null", "null", "null" },
        { "true", "true", "boolean `true`" },
        { "false", "false", "boolean `false`" },
        { "integer", "5", "integer `5`" },
        { "negative integer", "-5", "integer `-5`" },
        { "largest integer", "18446744073709551615", "integer `18446744073709551615`" },
        { "float", "1.5", "floating point `1.5`" },
        { "whole float", "2.0", "floating point `2.0`" },
        { "exponent float", "1e2", "floating point `100.0`" },
        { "integer past 64 bits", "18446744073709551616", "floating point `1.8446744073709552e19`" },
        { "negative zero", "-0", "floating point `-0.0`" },
        { "string", "\"a\"", "string \"a\"" },
        { "string with escapes", "\"q\\\"b\\\\n\\nr\\rt\\t\"", "string \"q\\\"b\\\\n\\nr\\rt\\t\"" },
        { "string with other controls", "\"\\u0000\\u001b\\u007f\\u0085\"", "string \"\\u{0}\\u{1b}\\u{7f}\\u{85}\"" },
        { "string with non-ASCII", "\"caf\xC3\xA9\"", "string \"caf\xC3\xA9\"" },
        { "array", "[1]", "sequence" },
        { "object", "{}", "map" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(describe(parse_ok(c.input)), c.expected) << c.name;
}

TEST(JsonDecode, ErrorBuilders)
{
    Value found = parse_ok("\n  \"a\"");
    Error type = invalid_type(found, "a boolean");
    // The position is that of the value's last character: after the line feed and two spaces the
    // opening quote is column 3 and the closing quote column 5.
    EXPECT_EQ(type.text(), "invalid type: string \"a\", expected a boolean at line 2 column 5");
    // A Value built in memory was never at a place in a text, so its error ends without a line and
    // column.
    EXPECT_EQ(invalid_value(Value(300), "u8").text(), "invalid value: integer `300`, expected u8");
    EXPECT_EQ(missing_field("id").text(), "missing field `id`");
    EXPECT_EQ(missing_field("id", { 3, 1 }).text(), "missing field `id` at line 3 column 1");
    EXPECT_EQ(duplicate_field("path").message, "duplicate field `path`");
    // The ending depends on how many variants there are: several are listed after "one of", a
    // single one is named alone, and an empty list gets its own wording instead of a dangling
    // "expected".
    EXPECT_EQ(unknown_variant("List", { "list", "pages", "search" }).message, "unknown variant `List`, expected one of `list`, `pages`, `search`");
    EXPECT_EQ(unknown_variant("x", { "only" }).message, "unknown variant `x`, expected `only`");
    EXPECT_EQ(unknown_variant("x", {}).message, "unknown variant `x`, there are no variants");
    EXPECT_EQ(invalid_length(0, "struct variant ProjectRequest::List with 1 element").message, "invalid length 0, expected struct variant ProjectRequest::List with 1 element");
    EXPECT_EQ(custom("something else", { 1, 2 }).text(), "something else at line 1 column 2");
}

TEST(JsonDecode, FieldReaders)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected; // the error text, or "" for success
    };
    using Reader = std::string (*)(Value const&);

    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in read. The arrays behind cases live as long as the groups table because the rows are
    // initialised in place; a Group copied out of it would not carry its rows along.
    struct Group {
        std::string_view name;
        Reader read;
        std::initializer_list<Case> cases;
    };
    // Each lambda gives an empty string on success and the bare message otherwise, so success and
    // failure share one comparison. The rows keep two faults apart: a value of the wrong kind is
    // an invalid type, while an integer outside the target's range is an invalid value. So 300 for
    // u8 is an invalid value but 2.0 is an invalid type, and so is 18446744073709551616 for u64,
    // since it was already parsed as a double.
    Group const groups[] = {
        { "bool", [](Value const& v) { return read_bool(v).ok() ? std::string() : read_bool(v).error().message; },
            {
                { "true", "true", "" },
                { "string", "\"a\"", "invalid type: string \"a\", expected a boolean" },
                { "null", "null", "invalid type: null, expected a boolean" },
            } },
        { "string", [](Value const& v) { return read_string(v).ok() ? std::string() : read_string(v).error().message; },
            {
                { "string", "\"x\"", "" },
                { "null", "null", "invalid type: null, expected a string" },
                { "integer", "5", "invalid type: integer `5`, expected a string" },
                { "map", "{}", "invalid type: map, expected a string" },
            } },
        { "f64", [](Value const& v) { return read_f64(v).ok() ? std::string() : read_f64(v).error().message; },
            {
                { "integer", "3", "" },
                { "negative", "-3", "" },
                { "float", "2.5", "" },
                { "string", "\"3\"", "invalid type: string \"3\", expected f64" },
            } },
        { "u8", [](Value const& v) { return read_u8(v).ok() ? std::string() : read_u8(v).error().message; },
            {
                { "255", "255", "" },
                { "300", "300", "invalid value: integer `300`, expected u8" },
                { "negative", "-1", "invalid value: integer `-1`, expected u8" },
                { "fraction", "1.5", "invalid type: floating point `1.5`, expected u8" },
                { "whole float", "2.0", "invalid type: floating point `2.0`, expected u8" },
                { "exponent", "1e2", "invalid type: floating point `100.0`, expected u8" },
                { "string", "\"1\"", "invalid type: string \"1\", expected u8" },
            } },
        { "u32", [](Value const& v) { return read_u32(v).ok() ? std::string() : read_u32(v).error().message; },
            {
                { "max", "4294967295", "" },
                { "past max", "4294967296", "invalid value: integer `4294967296`, expected u32" },
                { "bool", "true", "invalid type: boolean `true`, expected u32" },
            } },
        { "i32", [](Value const& v) { return read_i32(v).ok() ? std::string() : read_i32(v).error().message; },
            {
                { "min", "-2147483648", "" },
                { "below min", "-2147483649", "invalid value: integer `-2147483649`, expected i32" },
                { "past max", "2147483648", "invalid value: integer `2147483648`, expected i32" },
            } },
        { "u64", [](Value const& v) { return read_u64(v).ok() ? std::string() : read_u64(v).error().message; },
            {
                { "max", "18446744073709551615", "" },
                { "negative", "-1", "invalid value: integer `-1`, expected u64" },
                { "past 64 bits", "18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64" },
            } },
        { "usize", [](Value const& v) { return read_usize(v).ok() ? std::string() : read_usize(v).error().message; },
            {
                { "zero", "0", "" },
                { "sequence", "[]", "invalid type: sequence, expected usize" },
            } },
    };
    for (auto const& group : groups) {
        // The message is compared without its position; ErrorsCarryTheValuePosition covers that
        // part.
        for (auto const& c : group.cases)
            EXPECT_EQ(group.read(parse_ok(c.input)), c.expected) << group.name << ": " << c.name;
    }

    EXPECT_EQ(read_u8(parse_ok("200")).value(), 200);
    EXPECT_EQ(read_i32(parse_ok("-7")).value(), -7);
    EXPECT_EQ(read_f64(parse_ok("3")).value(), 3.0);
    EXPECT_EQ(read_string(parse_ok("\"\\u00e9\"")).value(), "\xC3\xA9");
}

TEST(JsonDecode, ErrorsCarryTheValuePosition)
{
    Value record = parse_ok("{\n  \"peaks\": [1, 300],\n  \"name\": null\n}");
    auto const& peaks = record.find("peaks")->as_array();
    auto bad = read_u8(peaks[1]);
    // This must stop the test, since error() is read from the result next.
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(), "invalid value: integer `300`, expected u8 at line 2 column 18");
    auto name = read_string(*record.find("name"));
    EXPECT_EQ(name.error().text(), "invalid type: null, expected a string at line 3 column 14");
}

}

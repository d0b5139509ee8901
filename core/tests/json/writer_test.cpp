#include "json/json.h"
#include "json/pretty_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace tarnwick::json;

TEST(JsonWriter, PrettyLayout)
{
    Value value = Value::object();
    value.push("a", 1);
    Value list = Value::array();
    list.push(1);
    list.push(Value::array());
    list.push(Value::object());
    value.push("b", std::move(list));
    Value inner = Value::object();
    inner.push("c", nullptr);
    inner.push("d", "x");
    value.push("e", std::move(inner));
    EXPECT_EQ(write(value, Style::Pretty),
        "{\n"
        "  \"a\": 1,\n"
        "  \"b\": [\n"
        "    1,\n"
        "    [],\n"
        "    {}\n"
        "  ],\n"
        "  \"e\": {\n"
        "    \"c\": null,\n"
        "    \"d\": \"x\"\n"
        "  }\n"
        "}");
    EXPECT_EQ(write(value), "{\"a\":1,\"b\":[1,[],{}],\"e\":{\"c\":null,\"d\":\"x\"}}");
    EXPECT_EQ(write(Value::object(), Style::Pretty), "{}");
    EXPECT_EQ(write(Value::array(), Style::Pretty), "[]");
    EXPECT_EQ(write(Value(true), Style::Pretty), "true");
}

TEST(JsonWriter, PrettyDocumentsRoundTripByteForByte)
{
    std::string_view const documents[] = {
        "{\n  \"type\": \"timeline\",\n  \"version\": 4,\n  \"id\": \"timeline-0a1b2c3d\",\n  \"scenes\": [\n    {\n      \"id\": \"scene-1\",\n      \"duration\": 4.0,\n      \"parts\": []\n    }\n  ]\n}",
        "{\n  \"title\": \"Caf\xC3\xA9 \\\"night\\\"\",\n  \"pages\": [\n    \"intro.md\",\n    \"plan.md\"\n  ],\n  \"pinned\": true,\n  \"zz\": {\n    \"nested\": [\n      1,\n      -2,\n      0.25,\n      1e-7,\n      null\n    ]\n  }\n}",
        "[]",
        "{}",
        "[\n  \"\\u0001\\u001f\\b\\f\\n\\r\\t\\\\/\"\n]",
    };
    for (auto document : documents) {
        auto value = parse(document);
        ASSERT_TRUE(value.ok()) << document << ": " << value.error().text();
        EXPECT_EQ(write(value.value(), Style::Pretty), document);
    }
}

TEST(JsonWriter, StringEscapes)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    Case const cases[] = {
        { "quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"" },
        { "short forms", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"" },
        { "other controls in lower-case hex", std::string_view("\0\x01\x1f\x0b", 4), "\"\\u0000\\u0001\\u001f\\u000b\"" },
        { "slash and delete stay", "/\x7F", "\"/\x7F\"" },
        { "non-ASCII stays", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC\"" },
        { "line and paragraph separators stay", "\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\"" },
        { "invalid byte replaced", "a\xFF" "b", "\"a\xEF\xBF\xBD" "b\"" },
        { "cut sequence replaced once", "a\xE2\x82", "\"a\xEF\xBF\xBD\"" },
        { "encoded surrogate replaced per byte", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "overlong replaced per byte", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
    };
    for (auto const& c : cases) {
        std::string out;
        write_string(out, c.input);
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(write(Value(std::string(c.input))), c.expected) << c.name;
    }
}

TEST(JsonWriter, NumbersBuiltInCode)
{
    struct Case {
        std::string_view name;
        Value value;
        std::string_view expected;
    };
    Case const cases[] = {
        { "int", Value(-3), "-3" },
        { "u64 max", Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615" },
        { "i64 min", Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808" },
        { "non-negative signed is unsigned", Value(std::int64_t { 7 }), "7" },
        { "whole float", Value(4.0), "4.0" },
        { "negative zero", Value(-0.0), "-0.0" },
        { "big whole float", Value(1e15), "1000000000000000.0" },
        { "exponent", Value(1e16), "1e16" },
        { "large exponent", Value(1.5e300), "1.5e300" },
        { "tiny", Value(5e-324), "5e-324" },
        { "two thirds", Value(2.0 / 3.0), "0.6666666666666666" },
        { "sum of tenths", Value(0.1 + 0.2), "0.30000000000000004" },
        { "smallest normal", Value(2.2250738585072014e-308), "2.2250738585072014e-308" },
        { "infinity is null", Value(std::numeric_limits<double>::infinity()), "null" },
        { "minus infinity is null", Value(-std::numeric_limits<double>::infinity()), "null" },
        { "NaN is null", Value(std::nan("")), "null" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(write(c.value), c.expected) << c.name;
}


TEST(JsonWriter, ValueHelpers)
{
    Value object = Value::object();
    object.push("a", 1);
    object.push("a", 2);
    object.set("a", 3);
    object.set("b", "x");
    EXPECT_EQ(write(object), "{\"a\":1,\"a\":3,\"b\":\"x\"}");
    EXPECT_EQ(object.find("missing"), nullptr);
    EXPECT_EQ(Value(5).find("a"), nullptr);

    // Assigning a value from inside itself must not read freed memory.
    Value nested = Value::array();
    nested.push(Value::array());
    nested.as_array()[0].push("deep");
    nested = nested.as_array()[0];
    EXPECT_EQ(write(nested), "[\"deep\"]");
    Value moved = Value::array();
    moved.push(Value("inner"));
    moved = std::move(moved.as_array()[0]);
    EXPECT_EQ(write(moved), "\"inner\"");

    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_EQ(Value(std::int64_t { 1 }), Value(std::uint64_t { 1 }));
    EXPECT_NE(parse("{\"a\":1,\"b\":2}").value(), parse("{\"b\":2,\"a\":1}").value());
    EXPECT_EQ(parse("{\"a\":1,\"b\":2}").value().canonical(), parse("{\"b\":2,\"a\":1}").value().canonical());
}

}

// The piecewise writer and the whole-value writer must give the same bytes
// for the same value, whatever nesting, emptiness or depth; written in both
// forms at once, the quoted one must be the pretty text as write_string
// puts it between quotes, and the compact one the compact text.
TEST(JsonPrettyWriter, WritesWhatTheValueWriterWrites)
{
    auto nested = parse(R"({"k": [1, {"a": [], "b": {}}, "t\n\"q\" \\"], "z": -0.0})").value();
    struct Case {
        char const* name;
        void (*calls)(PrettyWriter&, Value const&);
        char const* value;
    };
    Case const cases[] = {
        { "empty object", [](PrettyWriter& w, Value const&) { w.begin_object(), w.end_object(); }, "{}" },
        { "empty array", [](PrettyWriter& w, Value const&) { w.begin_array(), w.end_array(); }, "[]" },
        { "scalars",
            [](PrettyWriter& w, Value const&) {
                w.begin_array();
                w.number(std::uint64_t { 4 });
                w.number(4.0);
                w.number(std::nan(""));
                w.number(1e16);
                w.boolean(false);
                w.boolean(true);
                w.string("a\"b\x01");
                w.string("back\\slash \xff\xfe é\n\t");
                w.end_array();
            },
            R"([4, 4.0, null, 1e16, false, true, "a\"b\u0001", "back\\slash \ufffd\ufffd é\n\t"])" },
        { "members and empty containers",
            [](PrettyWriter& w, Value const&) {
                w.begin_object();
                w.key("a");
                w.begin_array();
                w.end_array();
                w.key("b");
                w.begin_object();
                w.key("c");
                w.begin_object();
                w.end_object();
                w.end_object();
                w.key("d \"e\"");
                w.string("x");
                w.end_object();
            },
            R"({"a": [], "b": {"c": {}}, "d \"e\"": "x"})" },
        { "whole values at depth",
            [](PrettyWriter& w, Value const& nested) {
                w.begin_object();
                w.key("list");
                w.begin_array();
                w.value(nested);
                w.begin_object();
                w.key("inner");
                w.value(nested);
                w.end_object();
                w.end_array();
                w.key("last");
                w.value(Value::array());
                w.end_object();
            },
            nullptr },
    };
    for (auto const& c : cases) {
        std::string written;
        {
            PrettyWriter writer(written, 4);
            c.calls(writer, nested);
        }
        Value expected;
        if (c.value) {
            expected = parse(c.value).value();
        } else {
            expected = Value::object();
            Value list = Value::array();
            list.push(nested);
            Value inner = Value::object();
            inner.push("inner", nested);
            list.push(std::move(inner));
            expected.push("list", std::move(list));
            expected.push("last", Value::array());
        }
        EXPECT_EQ(written, write(expected, Style::Pretty)) << c.name;

        std::string quoted = "lead";
        std::string compact = "lead";
        {
            PrettyWriter writer(PrettyWriter::TwoForms { quoted, compact }, 4);
            c.calls(writer, nested);
        }
        std::string literal;
        write_string(literal, written);
        EXPECT_EQ(quoted, "lead" + literal.substr(1, literal.size() - 2)) << c.name;
        EXPECT_EQ(compact, "lead" + write(expected)) << c.name;
        EXPECT_EQ(write(written_value([&](PrettyWriter& w) { c.calls(w, nested); })), write(expected)) << c.name;
    }
}

// A text that is not UTF-8 is written, and so read back, with U+FFFD.
TEST(JsonPrettyWriter, TheWrittenValueHoldsValidTexts)
{
    auto const read = written_value([](PrettyWriter& w) {
        w.begin_object();
        w.key("name");
        w.string("take\xff 1");
        w.end_object();
    });
    EXPECT_EQ(write(read), "{\"name\":\"take\xef\xbf\xbd 1\"}");
}

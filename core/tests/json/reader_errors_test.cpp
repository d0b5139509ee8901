/*
 * Fixes the exact message, line and column that parse() gives for malformed JSON, grouped by the
 * part of the grammar that is broken. The groups pass tables of inputs and expected texts to
 * expect_errors(), which compares the full error text. Lines count from 1, and columns count
 * bytes, with column 0 meaning that nothing on the line has been read yet. The last tests cover
 * the nesting limit and reading the message and position separately.
 */
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using tarnwick::json::parse;

struct ErrorCase {
    std::string_view name;
    // The view is made from a plain literal and so ends at the first null byte; an input holding a
    // raw one would need its length given.
    std::string_view input;
    std::string_view expected;
};

void expect_errors(std::initializer_list<ErrorCase> cases)
{
    for (auto const& c : cases) {
        auto result = parse(c.input);
        // An accepted input has no error to compare, so the row fails with the value that was read
        // and the loop moves on to the next row.
        if (result.ok()) {
            ADD_FAILURE() << c.name << ": accepted " << tarnwick::json::write(result.value());
            continue;
        }
        EXPECT_EQ(result.error().text(), c.expected) << c.name;
    }
}

TEST(JsonReaderErrors, EndOfInputAndTrailingText)
{
    expect_errors({
        { "empty", "", "EOF while parsing a value at line 1 column 0" },
        { "blanks only", "   ", "EOF while parsing a value at line 1 column 3" },
        { "line feed only", "\n", "EOF while parsing a value at line 2 column 0" },
        { "second value", "1 x", "trailing characters at line 1 column 3" },
        { "after object", "{}x", "trailing characters at line 1 column 3" },
        { "extra bracket", "[1]]", "trailing characters at line 1 column 4" },
        { "comment after", "[1]\n// note", "trailing characters at line 2 column 1" },
        { "two values", "true false", "trailing characters at line 1 column 6" },
    });
}

TEST(JsonReaderErrors, ThingsThatAreNotJson)
{
    expect_errors({
        { "byte-order mark", "\xEF\xBB\xBF{}", "expected value at line 1 column 1" },
        { "block comment", "/* c */ 1", "expected value at line 1 column 1" },
        { "plus sign", "+1", "expected value at line 1 column 1" },
        { "bare fraction", ".5", "expected value at line 1 column 1" },
        { "NaN", "NaN", "expected value at line 1 column 1" },
        { "single quotes", "['a']", "expected value at line 1 column 2" },
        { "short literal", "nul", "EOF while parsing a value at line 1 column 3" },
        { "wrong literal", "nulx", "expected ident at line 1 column 4" },
        { "capital literal", "True", "expected value at line 1 column 1" },
        { "broken literal", "tx", "expected ident at line 1 column 2" },
        { "literal cut by a line feed", "{\n  \"a\": tru\n}", "expected ident at line 3 column 0" },
    });
}

TEST(JsonReaderErrors, Arrays)
{
    expect_errors({
        { "open", "[", "EOF while parsing a list at line 1 column 1" },
        { "open after element", "[1", "EOF while parsing a list at line 1 column 2" },
        { "after comma", "[1,", "EOF while parsing a value at line 1 column 3" },
        { "trailing comma", "[1,]", "trailing comma at line 1 column 4" },
        { "trailing comma on its own line", "[\n  1,\n]", "trailing comma at line 3 column 1" },
        { "missing comma", "[1 2]", "expected `,` or `]` at line 1 column 4" },
        { "leading comma", "[,1]", "expected value at line 1 column 2" },
        { "wrong closer", "[1}", "expected `,` or `]` at line 1 column 3" },
    });
}

TEST(JsonReaderErrors, Objects)
{
    // After a comma the end of input is reported as a missing value, although a key would come
    // next; after "{", a key or a whole member it is the object that is unfinished. A missing
    // colon or comma is reported at the character found in its place, past any blanks: in {"a" 1}
    // that is the 1 in column 6.
    expect_errors({
        { "open", "{", "EOF while parsing an object at line 1 column 1" },
        { "number key", "{1:2}", "key must be a string at line 1 column 2" },
        { "bare key", "{a:1}", "key must be a string at line 1 column 2" },
        { "missing colon", "{\"a\" 1}", "expected `:` at line 1 column 6" },
        { "end after key", "{\"a\"", "EOF while parsing an object at line 1 column 4" },
        { "end after colon", "{\"a\":", "EOF while parsing a value at line 1 column 5" },
        { "trailing comma", "{\"a\":1,}", "trailing comma at line 1 column 8" },
        { "missing comma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8" },
        { "end after comma", "{\"a\":1,", "EOF while parsing a value at line 1 column 7" },
        { "number key after comma", "{\"a\":1,2:3}", "key must be a string at line 1 column 8" },
        { "end after member", "{\"a\":1", "EOF while parsing an object at line 1 column 6" },
        { "fault on a later line", "{\n  \"a\": 1,\n  \"b\" 2\n}", "expected `:` at line 3 column 7" },
    });
}

TEST(JsonReaderErrors, Strings)
{
    expect_errors({
        { "unterminated", "\"abc", "EOF while parsing a string at line 1 column 4" },
        { "unterminated after escape", "\"a\\", "EOF while parsing a string at line 1 column 3" },
        { "unknown escape", "\"a\\x\"", "invalid escape at line 1 column 4" },
        { "single-quote escape", "\"\\'\"", "invalid escape at line 1 column 3" },
        { "short hex escape", "\"\\u12\"", "EOF while parsing a string at line 1 column 6" },
        { "bad hex digit", "\"\\u12g4\"", "invalid escape at line 1 column 6" },
        { "leading surrogate then quote", "\"\\ud800\"", "unexpected end of hex escape at line 1 column 8" },
        { "leading surrogate then other escape", "\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9" },
        { "leading surrogate at the end", "\"\\ud800", "EOF while parsing a string at line 1 column 7" },
        { "trailing surrogate alone", "\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7" },
        { "leading surrogate with a letter", "\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13" },
        { "raw control character", "\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3" },
        { "raw tab", "\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3" },
        { "raw line feed", "\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0" },
        { "invalid byte", "\"\xff\"", "invalid unicode code point at line 1 column 3" },
        { "invalid UTF-8 reported at the closing quote", "[\"ab\xC3(cd\"]", "invalid unicode code point at line 1 column 9" },
        { "encoded surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5" },
        { "overlong encoding", "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4" },
        { "cut sequence at the end", "\"\xE2\x82", "EOF while parsing a string at line 1 column 3" },
        { "control character wins over bad UTF-8", "\"\xff\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3" },
        { "bad key", "{\"\xff\":1}", "invalid unicode code point at line 1 column 4" },
    });
}

TEST(JsonReaderErrors, Numbers)
{
    // A number out of range is normally reported at its last character, as in column 5 for 1e400.
    // An exponent that outgrows 32 bits is refused while it is being read: in 1e99999999999 the
    // tenth 9, in column 12, is the one that no longer fits. 0x10 is no bad number but a complete
    // 0 followed by trailing text, whereas 01 is refused at the second digit.
    expect_errors({
        { "leading zero", "01", "invalid number at line 1 column 2" },
        { "negative leading zero", "-01", "invalid number at line 1 column 3" },
        { "minus alone", "-", "EOF while parsing a value at line 1 column 1" },
        { "minus letter", "-x", "invalid number at line 1 column 2" },
        { "point at the end", "1.", "EOF while parsing a value at line 1 column 2" },
        { "point without digits", "1.x", "invalid number at line 1 column 3" },
        { "point in an array", "[1.]", "invalid number at line 1 column 4" },
        { "exponent at the end", "1e", "EOF while parsing a value at line 1 column 2" },
        { "exponent sign at the end", "1e+", "EOF while parsing a value at line 1 column 3" },
        { "exponent without digits", "1ex", "invalid number at line 1 column 3" },
        { "too large", "1e400", "number out of range at line 1 column 5" },
        { "too large negative", "-1.5e309", "number out of range at line 1 column 8" },
        { "largest double rounded up", "1.7976931348623159e308", "number out of range at line 1 column 22" },
        { "exponent past 32 bits", "1e99999999999", "number out of range at line 1 column 12" },
        { "hex", "0x10", "trailing characters at line 1 column 2" },
    });
}

TEST(JsonReaderErrors, NestingLimit)
{
    // 127 open levels are the most that parse; the 128th bracket is refused as soon as it is met,
    // hence column 128 below.
    std::string deep_ok(127, '[');
    deep_ok += std::string(127, ']');
    EXPECT_TRUE(parse(deep_ok).ok());

    std::string too_deep(128, '[');
    too_deep += std::string(128, ']');
    auto result = parse(too_deep);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text(), "recursion limit exceeded at line 1 column 128");

    // Objects count as levels too, and a huge input must not exhaust the stack.
    std::string mixed;
    // This opens 200,000 levels and closes none, so getting the nesting error and not an
    // end-of-input error shows that reading stopped at the limit.
    for (int i = 0; i < 100000; ++i)
        mixed += "{\"a\":[";
    result = parse(mixed);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "recursion limit exceeded");
}

TEST(JsonReaderErrors, MessageAndPositionApart)
{
    auto result = parse("[\n  1,\n  2 3\n]");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "expected `,` or `]`");
    EXPECT_EQ(result.error().position, (tarnwick::json::Position { 3, 5 }));
    // An error made from a message alone has no place in a text, and text() then leaves out the
    // line and column.
    tarnwick::json::Error unplaced { "missing field `id`" };
    EXPECT_EQ(unplaced.text(), "missing field `id`");
}

}

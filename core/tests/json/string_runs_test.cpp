#include "json/json.h"
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The reader and writer pass plain bytes eight at a time and copy whole
// words ahead of their test, so each kind of special byte is placed at
// every offset of strings around a few word lengths, where an off-by-one in
// the run end or in the room kept ahead shows.

namespace {

using namespace tarnwick::json;

// Byte-at-a-time escaping of text that is already valid UTF-8.
std::string escaped_slowly(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (byte < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
            continue;
        }
        out += c;
    }
    return out + "\"";
}

struct Special {
    std::string_view name;
    std::string_view bytes;
};

std::vector<Special> const specials = {
    { "quote", "\"" },
    { "backslash", "\\" },
    { "line feed", "\n" },
    { "unit separator", "\x1F" },
    { "nul", std::string_view("\0", 1) },
    { "delete (plain)", "\x7F" },
    { "two-byte", "\xC3\xA9" },
    { "three-byte", "\xE4\xB8\xAD" },
    { "three-byte after E0", "\xE0\xA4\x85" },
    { "three-byte after ED", "\xED\x9F\xBF" },
    { "four-byte", "\xF0\x9F\x8E\xAC" },
    { "bad lead", "\xFF" },
    { "lone continuation", "\x80" },
    { "cut three-byte", "\xE4\xB8" },
    { "encoded surrogate", "\xED\xA0\x80" },
    { "overlong", "\xC0\xAF" },
};

std::vector<std::size_t> const lengths = { 0, 1, 7, 8, 9, 15, 16, 17, 24, 33 };

// Every string: `length` plain bytes with the special put in at `at`.
template<typename Check>
void for_each_placement(Check check)
{
    for (auto const& special : specials) {
        for (std::size_t length : lengths) {
            for (std::size_t at = 0; at <= length; ++at) {
                std::string text(length, 'a');
                for (std::size_t i = 0; i < length; ++i)
                    text[i] = static_cast<char>('a' + i % 26);
                text.insert(at, special.bytes);
                check(special, text, "length " + std::to_string(length) + " at " + std::to_string(at));
            }
        }
    }
}

TEST(JsonStringRuns, WriterEscapesAndReplacesAtEveryOffset)
{
    for_each_placement([](Special const& special, std::string const& text, std::string const& where) {
        std::string expected = escaped_slowly(tarnwick::utf8::lossy(text));
        EXPECT_EQ(write(Value(text)), expected) << special.name << ", " << where;

        std::string appended = "prefix";
        write_string(appended, text);
        EXPECT_EQ(appended, "prefix" + expected) << special.name << ", " << where;
    });
}

TEST(JsonStringRuns, ReaderReadsBackWhatTheWriterWrote)
{
    for_each_placement([](Special const& special, std::string const& text, std::string const& where) {
        std::string valid = tarnwick::utf8::lossy(text);
        auto read = parse(write(Value(valid)));
        ASSERT_TRUE(read.ok()) << special.name << ", " << where << ": " << read.error().text();
        EXPECT_EQ(read.value().as_string(), valid) << special.name << ", " << where;
    });
}

TEST(JsonStringRuns, ReaderRefusesRawControlsAndBrokenUtf8AtEveryOffset)
{
    for_each_placement([](Special const& special, std::string const& text, std::string const& where) {
        auto read = parse("\"" + text + "\"");
        bool const quote_or_backslash = special.bytes == "\"" || special.bytes == "\\";
        if (quote_or_backslash)
            return;
        bool const control = static_cast<unsigned char>(special.bytes[0]) < 0x20;
        bool const valid = tarnwick::utf8::lossy(text) == text;
        if (!control && valid) {
            ASSERT_TRUE(read.ok()) << special.name << ", " << where << ": " << read.error().text();
            EXPECT_EQ(read.value().as_string(), text) << special.name << ", " << where;
            return;
        }
        ASSERT_FALSE(read.ok()) << special.name << ", " << where;
        std::string_view expected = control ? "control character (\\u0000-\\u001F) found while parsing a string" : "invalid unicode code point";
        EXPECT_EQ(read.error().message, expected) << special.name << ", " << where;
    });
}

TEST(JsonStringRuns, ValidityCheckAtEveryOffset)
{
    for_each_placement([](Special const& special, std::string const& text, std::string const& where) {
        // Text is valid exactly when the lossy reading changes nothing.
        EXPECT_EQ(tarnwick::utf8::is_valid(text), tarnwick::utf8::lossy(text) == text) << special.name << ", " << where;
    });
}

// Values move in and out of the reader's stacks and of containers that
// grow; short strings stay inside the value, so a move must carry the text
// itself and leave the source null.
TEST(JsonValueStorage, MovesCopiesAndSelfNestedAssignment)
{
    struct Case {
        std::string_view name;
        Value value;
    };
    std::vector<Case> cases;
    cases.push_back({ "short string", Value("short") });
    cases.push_back({ "long string", Value(std::string(100, 'x')) });
    cases.push_back({ "number", Value(1.5) });
    Value nested = Value::object();
    nested.push("list", Value::array()).push("inner");
    nested.push("k", "v");
    cases.push_back({ "object", nested });

    for (auto const& c : cases) {
        Value copy = c.value;
        EXPECT_EQ(copy, c.value) << c.name;
        Value moved = std::move(copy);
        EXPECT_EQ(moved, c.value) << c.name;
        EXPECT_TRUE(copy.is_null()) << c.name;

        // Assigning a value its own child must not read freed memory.
        Value holder = Value::array();
        holder.push(c.value);
        holder = std::move(holder.as_array()[0]);
        EXPECT_EQ(holder, c.value) << c.name;
        Value copied_holder = Value::array();
        copied_holder.push(c.value);
        copied_holder = copied_holder.as_array()[0];
        EXPECT_EQ(copied_holder, c.value) << c.name;
    }

    // Many short strings through a growing vector keep their text.
    Value list = Value::array();
    for (int i = 0; i < 1000; ++i)
        list.push(Value(std::to_string(i)));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(list.as_array()[static_cast<std::size_t>(i)].as_string(), std::to_string(i));
}

}

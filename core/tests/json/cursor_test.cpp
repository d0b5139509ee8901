/*
 * Walks JSON texts with the pull-style Cursor and turns what it meets into a short string, so one
 * comparison covers both values and the point of failure. Each table text also goes through
 * parse(), which must accept it exactly when the cursor reaches the end. The second test pins down
 * that a failed cursor stays failed and how deep nesting may go.
 */
#include "json/cursor.h"
#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tarnwick::json;

// Walks any document with the cursor, writing down what it meets.
std::string walk(Cursor& cursor)
{
    auto type = cursor.peek();
    if (!type)
        return "?";
    switch (*type) {
    case Type::Object: {
        if (!cursor.begin_object())
            return "?";
        std::string out = "{";
        std::string key;
        // next_member() returns false both at the closing brace and on a fault, so only failed()
        // afterwards tells a finished object from a broken one. For {"a": 1,} the member is kept
        // and the result is {a=1;? without a brace.
        while (cursor.next_member(key))
            out += key + "=" + walk(cursor) + ";";
        return cursor.failed() ? out + "?" : out + "}";
    }
    case Type::Array: {
        if (!cursor.begin_array())
            return "?";
        std::string out = "[";
        while (cursor.next_element())
            out += walk(cursor) + ",";
        return cursor.failed() ? out + "?" : out + "]";
    }
    case Type::String: {
        std::string text;
        return cursor.read_string(text) ? "'" + text + "'" : "?";
    }
    default: {
        Value value;
        return cursor.read_value(value) ? write(value) : "?";
    }
    }
}

TEST(JsonCursor, WalksWhatTheReaderReads)
{
    struct Case {
        std::string text;
        std::string walked;
        bool at_end;
    };
    Case const cases[] = {
        { R"( {"a": [1, -0, 2.5e3, true, null], "b\u00e9": {}, "c": []} )", "{a=[1,-0.0,2500.0,true,null,];bé={};c=[];}", true },
        { R"("text")", "'text'", true },
        { "[1, 2] x", "[1,2,]", false },
        { "[1, 2", "[1,2,?", false },
        { "[1, 2,]", "[1,2,?", false },
        { "[1 2]", "[1,?", false },
        { R"({"a" 1})", "{?", false },
        { R"({1: 2})", "{?", false },
        { R"({"a": 1,})", "{a=1;?", false },
        { R"(["\ud800"])", "[?,?", false },
        { "[01]", "[?,?", false },
        { "", "?", false },
    };
    for (auto const& c : cases) {
        Cursor cursor(c.text);
        EXPECT_EQ(walk(cursor), c.walked) << c.text;
        // A walk can succeed and still leave text behind: "[1, 2] x" gives [1,2,] but at_end() is
        // false because of the x.
        EXPECT_EQ(cursor.at_end(), c.at_end) << c.text;
        // Whatever the cursor took, the reader agrees on whether the text is JSON.
        EXPECT_EQ(c.at_end, parse(c.text).ok()) << c.text;
    }
}

TEST(JsonCursor, IsSpentByTheWrongKindAndByTheNestingLimit)
{
    Cursor wrong(R"({"a": 1})");
    EXPECT_FALSE(wrong.begin_array());
    EXPECT_TRUE(wrong.failed());
    // The value is an object, yet this is refused too, because the failed begin_array() has
    // already spent the cursor.
    EXPECT_FALSE(wrong.begin_object());
    EXPECT_FALSE(wrong.peek());

    std::string text;
    Cursor not_text("5");
    EXPECT_FALSE(not_text.read_string(text));
    EXPECT_TRUE(not_text.failed());

    std::string const deep = std::string(128, '[') + std::string(128, ']');
    Cursor too_deep(deep);
    int opened = 0;
    while (too_deep.begin_array())
        ++opened;
    // The 128th bracket is the one refused, which ends the loop with 127 counted.
    EXPECT_EQ(opened, 127);
    EXPECT_TRUE(too_deep.failed());

    // One level less is read whole.
    std::string const deepest = std::string(127, '[') + std::string(127, ']');
    Cursor fits(deepest);
    std::string walked = walk(fits);
    EXPECT_EQ(walked.find('?'), std::string::npos);
    EXPECT_TRUE(fits.at_end());
}

}

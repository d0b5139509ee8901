/*
 * Checks a JSON object whose members keep their values as raw text, which lets one member be
 * changed while the others stay as written. read_raw_object splits a text into members,
 * read_member_object sorts one raw value by whether it can be used as an object, and
 * render_raw_object writes members back, indented for their depth. The last test joins reader and
 * writer in a round trip.
 */
#include "agents/raw_object.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tarnwick::mcp;

namespace {

using Members = std::vector<RawObject::Member>;

}

TEST(ReadRawObject, KeepsEachValueAsWritten)
{
    struct Case {
        char const* name;
        std::optional<std::string> text;
        Members expected;
    };
    // Blank means Unicode white space here, so a no-break space alone still gives the empty
    // object. A repeated key keeps its first place but takes its last value: "a" stays ahead of
    // "b" and holds "three".
    Case const cases[] = {
        { "absent", std::nullopt, {} },
        { "empty", "", {} },
        { "white space only", " \n\t\r\n \xC2\xA0", {} },
        { "source order and layout kept", "{\n  \"b\": {\n      \"x\": 1\n  },\n  \"a\" : [ 1,2 ] }",
            { { "b", "{\n      \"x\": 1\n  }" }, { "a", "[ 1,2 ]" } } },
        { "repeated key: first place, last value", R"({"a": 1, "b": 2, "a": "three"})", { { "a", "\"three\"" }, { "b", "2" } } },
        { "escaped key decoded", R"({"t\u0061b": null})", { { "tab", "null" } } },
        { "surrounded by Unicode white space", "\xE2\x80\x83{\"a\":true}\n", { { "a", "true" } } },
    };
    for (auto const& c : cases) {
        auto object = read_raw_object(c.text);
        ASSERT_TRUE(object.ok()) << c.name << ": " << object.error().message;
        EXPECT_EQ(object.value().members(), c.expected) << c.name;
    }
}

TEST(ReadRawObject, RefusesWhatIsNotOneObject)
{
    struct Case {
        char const* name;
        std::string text;
    };
    // The byte-order mark is refused because it doesn't count as white space, unlike the em space
    // accepted above.
    Case const cases[] = {
        { "null", "null" },
        { "array", "[]" },
        { "byte-order mark", "\xEF\xBB\xBF{}" },
        { "trailing text", "{} {}" },
        { "cut off", "{\"a\": " },
    };
    for (auto const& c : cases) {
        auto object = read_raw_object(c.text);
        ASSERT_FALSE(object.ok()) << c.name;
        EXPECT_TRUE(object.error().message.starts_with("it isn't a JSON object (")) << c.name << ": " << object.error().message;
        EXPECT_TRUE(object.error().message.ends_with(")")) << c.name;
    }
}

TEST(ReadMemberObject, SortsAbsentObjectAndOther)
{
    struct Case {
        char const* name;
        std::optional<std::string> raw;
        MemberObject::Kind expected;
    };
    // A null member counts as absent, so a caller may fill it like a missing one. The quoted "{}"
    // is a string, whatever it contains.
    Case const cases[] = {
        { "no member", std::nullopt, MemberObject::Kind::Absent },
        { "null", "null", MemberObject::Kind::Absent },
        { "object", "{ \"a\": 1 }", MemberObject::Kind::Object },
        { "empty object", "{}", MemberObject::Kind::Object },
        { "array", "[]", MemberObject::Kind::NotObject },
        { "string", "\"{}\"", MemberObject::Kind::NotObject },
        { "number", "5", MemberObject::Kind::NotObject },
        { "boolean", "false", MemberObject::Kind::NotObject },
    };
    for (auto const& c : cases) {
        auto member = read_member_object(c.raw ? &*c.raw : nullptr);
        EXPECT_EQ(member.kind, c.expected) << c.name;
    }
}

TEST(RenderRawObject, IndentsByDepthAndKeepsRawValues)
{
    RawObject object;
    object.set("b", "{\n    \"four\": 4\n}");
    object.set("a\"q", "[1,2]");
    // Setting "b" again must replace its value and keep its place before the other key. The two
    // spaces ahead of the last brace show which value won.
    object.set("b", "{\n    \"four\": 4\n  }");
    struct Case {
        char const* name;
        RawObject object;
        int depth;
        std::string expected;
    };
    // Members are indented by 2 * (depth + 1) spaces and the closing brace by 2 * depth: six and
    // four at depth two. Lines inside a raw value aren't moved, so "four" stays at four spaces.
    Case const cases[] = {
        { "empty", RawObject {}, 3, "{}" },
        { "top level", object, 0, "{\n  \"b\": {\n    \"four\": 4\n  },\n  \"a\\\"q\": [1,2]\n}" },
        { "depth two", object, 2, "{\n      \"b\": {\n    \"four\": 4\n  },\n      \"a\\\"q\": [1,2]\n    }" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(render_raw_object(c.object, c.depth), c.expected) << c.name;
}

TEST(RenderRawObject, ReadsBackToTheSameMembers)
{
    // The key is a raw letter and the value is the same letter as an escape, so decoding the value
    // on the way would break the final comparison.
    std::string const text = "{\"x\":{\"deep\":[1, {\"y\":null}]},\"\xC3\xA9\":\"\\u00e9\"}";
    auto first = read_raw_object(text);
    ASSERT_TRUE(first.ok());
    auto again = read_raw_object(render_raw_object(first.value(), 0));
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value(), first.value());
}

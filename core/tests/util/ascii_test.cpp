#include "util/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tarnwick {
namespace {

TEST(Ascii, CaseFoldsOnlyAsciiLetters)
{
    struct Case {
        std::string_view name, a, b;
        bool equal;
    };
    Case const cases[] = {
        { "the same text", "Notes.md", "Notes.md", true },
        { "letters in another case", ".ARCHIVE/x", ".archive/X", true },
        { "empty", "", "", true },
        { "another length", "abc", "abcd", false },
        { "other bytes keep their case", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", false },
        { "the bytes just past Z and z", "[", "{", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(ascii_lower("HTTP://Ex\xC3\x89"), "http://ex\xC3\x89");
    EXPECT_TRUE(starts_with_ignoring_ascii_case("HTTPS://x", "https://"));
    EXPECT_FALSE(starts_with_ignoring_ascii_case("http", "https://"));
}

}
}

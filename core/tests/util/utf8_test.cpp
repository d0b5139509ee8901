#include "util/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {
namespace {

TEST(Utf8, Lossy)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    Case const cases[] = {
        { "valid", "caf\xC3\xA9", "caf\xC3\xA9" },
        { "lone continuation", "a\x80z", "a\xEF\xBF\xBDz" },
        { "maximal subpart", "\xF0\x9F\x8E" "A", "\xEF\xBF\xBD" "A" },
        { "bad second byte", "\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "lead bytes that never start", "\xC1\xF5", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "empty", "", "" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(utf8::lossy(c.input), c.expected) << c.name;
}

TEST(Utf8, DecodesOneCharacterOrNothing)
{
    struct Case {
        std::string text;
        std::size_t at;
        char32_t code_point;
        std::size_t length;
    };
    Case const cases[] = {
        { "a", 0, U'a', 1 },
        { "x\xC3\xA9", 1, U'\u00E9', 2 },
        { "\xE2\x80\x83 ", 0, U'\u2003', 3 },
        { "\xF0\x9F\x98\x80", 0, U'\U0001F600', 4 },
        { "\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4 },
        // Ill-formed: overlong, surrogate, past U+10FFFF, cut short, a lone
        // continuation byte, a byte that never starts a character.
        { "\xE0\x80\xA0", 0, 0, 0 },
        { "\xC0\xA0", 0, 0, 0 },
        { "\xED\xA0\x80", 0, 0, 0 },
        { "\xF4\x90\x80\x80", 0, 0, 0 },
        { "\xE2\x80", 0, 0, 0 },
        { "\x80", 0, 0, 0 },
        { "\xFF", 0, 0, 0 },
    };
    for (auto const& c : cases) {
        auto decoded = utf8::decode(c.text, c.at);
        EXPECT_EQ(decoded.length, c.length) << c.text;
        EXPECT_EQ(static_cast<std::uint32_t>(decoded.code_point), static_cast<std::uint32_t>(c.code_point)) << c.text;
    }
}

}
}

/*
 * Checks that base64 decoding accepts one exact spelling of the data and names the first fault
 * otherwise. A table covers short inputs and error texts, and a second test encodes a long byte
 * pattern by hand and expects it back. Both go through one helper that folds bytes or fault into a
 * string.
 */
#include "wire/strict_base64.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace tarnwick;

std::string decoded(std::string_view text)
{
    auto result = decode_base64(text);
    if (!result.ok())
        return "fault: " + result.error();
    // Building from the iterators keeps NUL bytes and bytes above 127, which a C string conversion
    // would cut short.
    return std::string(result.value().begin(), result.value().end());
}

TEST(StrictBase64, Cases)
{
    struct Case {
        std::string_view name;
        std::string_view input;
        std::string_view expected;
    };
    // Faults give the symbol's decimal byte value and an offset counted from 0. Surplus padding is
    // reported at the first `=`, not at the extra one: `Zg===` gives offset 2. Unused low bits
    // must be zero: `g` is 100000, so `Zg==` passes, while `h` is 100001 and fails. The NUL row
    // needs its explicit length of 4, or the view would end after `Zm`.
    Case const cases[] = {
        { "empty", "", "" },
        { "one byte", "Zg==", "f" },
        { "two bytes", "Zm8=", "fo" },
        { "three bytes", "Zm9v", "foo" },
        { "six bytes", "Zm9vYmFy", "foobar" },
        { "plus and slash", "+/+/", "\xFB\xFF\xBF" },
        { "missing padding of two", "Zg", "fault: Invalid padding" },
        { "short padding", "Zg=", "fault: Invalid padding" },
        { "missing padding of one", "Zm8", "fault: Invalid padding" },
        { "padding after a whole group", "Zm9v=", "fault: Invalid symbol 61, offset 4." },
        { "three padding bytes", "Zg===", "fault: Invalid symbol 61, offset 2." },
        { "two where one belongs", "Zm8==", "fault: Invalid symbol 61, offset 3." },
        { "padding alone", "=", "fault: Invalid symbol 61, offset 0." },
        { "padding inside", "Zg==Zg==", "fault: Invalid symbol 61, offset 2." },
        { "one symbol left", "Zm9vZ", "fault: Invalid input length: 5" },
        { "one symbol with padding", "Z===", "fault: Invalid symbol 61, offset 1." },
        { "unused bits after two symbols", "Zh==", "fault: Invalid last symbol 104, offset 1." },
        { "unused bits after three symbols", "Zm9=", "fault: Invalid last symbol 57, offset 2." },
        { "line break", "Zm9v\nYmFy", "fault: Invalid symbol 10, offset 4." },
        { "trailing line break", "Zm9v\n", "fault: Invalid symbol 10, offset 4." },
        { "leading space", " Zm9v", "fault: Invalid symbol 32, offset 0." },
        { "tab", "Zm\t9v", "fault: Invalid symbol 9, offset 2." },
        { "url-safe alphabet", "-_-_", "fault: Invalid symbol 45, offset 0." },
        { "non-ASCII byte", "Zm9\xC3", "fault: Invalid symbol 195, offset 3." },
        { "NUL byte", std::string_view("Zm\0v", 4), "fault: Invalid symbol 0, offset 2." },
        { "bad symbol before bad length", "Zm9vZ*", "fault: Invalid symbol 42, offset 5." },
    };
    for (auto const& c : cases)
        EXPECT_EQ(decoded(c.input), c.expected) << c.name;
}

// Past one chunk of the decoding loop, every byte value in every position.
TEST(StrictBase64, LongInputRoundTrip)
{
    std::string bytes;
    // As 131 is odd, each run of 256 indices yields every byte value once, and i / 256 shifts the
    // next run by one. The length is 3 times 66'667, so the text has 266'668 symbols and no
    // padding.
    for (std::size_t i = 0; i < 200'001; ++i)
        bytes.push_back(static_cast<char>((i * 131 + i / 256) & 0xFF));
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes first because char may be signed, and a negative
        // value would set the upper bits of the group. The first bytes 0, 131 and 6 form 0x008306,
        // which splits into 0, 8, 12 and 6, or `AIMG`.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        if (count > 1)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (count > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(count > 1 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back(count > 2 ? alphabet[group & 63] : '=');
    }
    EXPECT_EQ(decoded(text), bytes);
}

}

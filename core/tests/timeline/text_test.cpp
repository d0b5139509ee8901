#include "timeline/trimmed.h"
#include "util/upper_case.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(TimelineText, TrimmedNonempty)
{
    struct Case {
        char const* name;
        std::optional<std::string> input;
        std::optional<std::string> expected;
    };
    Case const cases[] = {
        { "absent stays absent", std::nullopt, std::nullopt },
        { "empty", "", std::nullopt },
        { "ASCII space, tab, line breaks", " \t\r\n\v\f", std::nullopt },
        { "no-break, ideographic, line separator, next line", "\xc2\xa0\xe3\x80\x80\xe2\x80\xa8\xc2\x85", std::nullopt },
        { "inner white space stays", "\xe2\x80\x83 two  words \xe2\x80\xaf", "two  words" },
        { "zero-width space is not white space", "\xe2\x80\x8b" "a", "\xe2\x80\x8b" "a" },
        { "invalid bytes are kept", " \xff ", "\xff" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(trimmed_nonempty(c.input), c.expected) << c.name;
}

TEST(TimelineText, UpperCaseFirst)
{
    struct Case {
        char const* name;
        std::string input;
        std::string expected;
    };
    Case const cases[] = {
        { "ASCII", "voice", "Voice" },
        { "already upper", "Music", "Music" },
        { "empty", "", "" },
        { "rest unchanged", "vOICE over", "VOICE over" },
        { "sharp s becomes two letters", "\xc3\x9f" "x", "SSx" },
        { "Greek", "\xce\xb1\xce\xb2", "\xce\x91\xce\xb2" },
        { "dz digraph to upper, not title case", "\xc7\x86", "\xc7\x84" },
        { "ligature expands", "\xef\xac\x81le", "FIle" },
        { "Deseret outside the BMP", "\xf0\x90\x90\xa8", "\xf0\x90\x90\x80" },
        { "digit has none", "1st", "1st" },
        { "invalid first byte kept", "\xff" "a", "\xff" "a" },
        { "truncated sequence kept", "\xc3", "\xc3" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(upper_case_first(c.input), c.expected) << c.name;
}

}
}

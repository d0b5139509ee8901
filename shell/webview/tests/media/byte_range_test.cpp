#include "media_request/byte_range.h"

#include <gtest/gtest.h>

namespace tarnwick::webview {
namespace {

TEST(ByteRange, ReadsSingleRangesAsTheRfcDefinesThem)
{
    struct Case {
        char const* name;
        char const* header;
        std::uint64_t size;
        RangeOutcome outcome;
        std::uint64_t first;
        std::uint64_t length;
    };
    Case const cases[] = {
        { "closed range", "bytes=0-99", 1000, RangeOutcome::Partial, 0, 100 },
        { "open range", "bytes=900-", 1000, RangeOutcome::Partial, 900, 100 },
        { "last byte past the end is clamped", "bytes=990-5000", 1000, RangeOutcome::Partial, 990, 10 },
        { "suffix", "bytes=-10", 1000, RangeOutcome::Partial, 990, 10 },
        { "suffix longer than the file", "bytes=-5000", 1000, RangeOutcome::Partial, 0, 1000 },
        { "one byte", "bytes=5-5", 1000, RangeOutcome::Partial, 5, 1 },
        { "unit in capitals and spaces", " Bytes = 1 - 2 ", 1000, RangeOutcome::Partial, 1, 2 },
        { "first byte at the end", "bytes=1000-", 1000, RangeOutcome::Unsatisfiable, 0, 0 },
        { "first byte past the end", "bytes=2000-3000", 1000, RangeOutcome::Unsatisfiable, 0, 0 },
        { "empty suffix", "bytes=-0", 1000, RangeOutcome::Unsatisfiable, 0, 0 },
        { "any range of an empty file", "bytes=0-", 0, RangeOutcome::Unsatisfiable, 0, 0 },
        { "last before first", "bytes=9-3", 1000, RangeOutcome::Whole, 0, 0 },
        { "several ranges", "bytes=0-1,5-6", 1000, RangeOutcome::Whole, 0, 0 },
        { "other unit", "items=0-1", 1000, RangeOutcome::Whole, 0, 0 },
        { "no dash", "bytes=12", 1000, RangeOutcome::Whole, 0, 0 },
        { "not a number", "bytes=a-b", 1000, RangeOutcome::Whole, 0, 0 },
        { "negative first", "bytes=-1-5", 1000, RangeOutcome::Whole, 0, 0 },
        { "past 64 bits", "bytes=99999999999999999999-", 1000, RangeOutcome::Whole, 0, 0 },
    };
    for (auto const& c : cases) {
        auto const answer = parse_range(c.header, c.size);
        EXPECT_EQ(answer.outcome, c.outcome) << c.name;
        if (c.outcome == RangeOutcome::Partial) {
            EXPECT_EQ(answer.range.first, c.first) << c.name;
            EXPECT_EQ(answer.range.length, c.length) << c.name;
        }
    }
}

TEST(ByteRange, ContentRangeNamesTheFirstAndLastByteAndTheSize)
{
    EXPECT_EQ(content_range({ 0, 100 }, 1000), "bytes 0-99/1000");
    EXPECT_EQ(content_range({ 5, 1 }, 1000), "bytes 5-5/1000");
    EXPECT_EQ(content_range({ 18446744073709551614u, 1 }, 18446744073709551615u), "bytes 18446744073709551614-18446744073709551614/18446744073709551615");
    EXPECT_EQ(unsatisfied_range(0), "bytes */0");
    EXPECT_EQ(unsatisfied_range(1000), "bytes */1000");
}

}
}

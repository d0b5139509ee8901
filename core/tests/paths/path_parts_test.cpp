/*
 * Checks that splitting a path at slashes drops the empty parts, so leading, doubled and trailing
 * slashes leave no trace, while blanks inside or around a part are kept.
 */
#include "paths/path_parts.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tarnwick {
namespace {

TEST(PathParts, EmptyPartsAreLeftOut)
{
    using Parts = std::vector<std::string_view>;
    struct Case {
        std::string_view path;
        Parts parts;
    };
    Case const cases[] = {
        { "", {} },
        { "/", {} },
        { "a", { "a" } },
        { "a/b.md", { "a", "b.md" } },
        { "/a//b/", { "a", "b" } },
        { "a b/ c", { "a b", " c" } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(path_parts(c.path), c.parts) << c.path;
}

}
}

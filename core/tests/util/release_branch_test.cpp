#include "util/release_branch.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(ReleaseBranch, Names)
{
    for (auto name : { "release", " Release ", "heads/release", "refs/release", "refs/heads/RELEASE" })
        EXPECT_TRUE(is_release_branch(name)) << name;
    for (auto name : { "release-2", "releases", "", "heads/refs/release", "refs/heads/heads/release", "main" })
        EXPECT_FALSE(is_release_branch(name)) << name;
}

}
}

#include "random.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarnwick::platform {
namespace {

TEST(Random, UuidHexIsAVersionFourUuid)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = random_uuid_hex();
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(id[12], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, BytesFillTheWholeBuffer)
{
    // 64 KiB of random bytes hold every byte value.
    std::string buffer(65536, '\0');
    ASSERT_TRUE(random_bytes(buffer.data(), buffer.size()).ok());
    std::set<char> values(buffer.begin(), buffer.end());
    EXPECT_EQ(values.size(), 256u);
}

}
}

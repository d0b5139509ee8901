#include "store/leftovers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(Leftovers, OnlyTheWritersOwnTemporaryNamesHaveAnOwner)
{
    struct Case {
        std::string name;
        std::optional<pid_t> owner;
    };
    std::vector<Case> const cases {
        { ".Video.md.4242.17.tmp", 4242 },
        { ".metadata.json.1.0.tmp", 1 },
        { ".a.b.c.99.0.tmp", 99 },
        { ".tarnwick-4242.3.import", 4242 },
        { ".Video.mp4.4242.0123456789abcdef0123456789abcdef.partial.mp4", 4242 },
        { ".mp4.7.0123456789abcdef0123456789abcdef.partial.mp4", 7 },
        { ".settings.json.4242.0123456789abcdef0123456789abcdef", 4242 },
        { ".settings.json.0123456789abcdef0123456789abcdef", std::nullopt },
        { ".settings.json.4242.0123456789abcdef", std::nullopt },
        // Names a person or another program may well use.
        { "Video.md.4242.17.tmp", std::nullopt },
        { ".4242.17.tmp", std::nullopt },
        { ".notes.tmp", std::nullopt },
        { ".notes.x.17.tmp", std::nullopt },
        { ".notes.0.17.tmp", std::nullopt },
        { ".notes.99999999999999999999.1.tmp", std::nullopt },
        { ".tarnwick-.3.import", std::nullopt },
        { ".tarnwick-12.import", std::nullopt },
        { ".tarnwick-12.x.import", std::nullopt },
        { ".Video.mp4.42.0123456789ABCDEF0123456789ABCDEF.partial.mp4", std::nullopt },
        { ".Video.mp4.42.0123.partial.mp4", std::nullopt },
        { ".Video.mp4.0123456789abcdef0123456789abcdef.partial.mp4", std::nullopt },
        { ".Video.md", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(leftover_owner(c.name), c.owner) << c.name;
}

}
}

#include "folders.h"

#include "test_support/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarnwick::platform {
namespace {

using tarnwick::testing::ScopedEnvironment;

TEST(Folders, XdgVariablesAndTheirFallbacks)
{
    struct Case {
        std::string name;
        char const* variable;
        char const* value;
        std::string (*folder)();
        std::string expected;
    };
    Case const cases[] = {
        { "config set", "XDG_CONFIG_HOME", "/x/config", config_home, "/x/config" },
        { "config unset", "XDG_CONFIG_HOME", nullptr, config_home, "/home/tester/.config" },
        { "config empty", "XDG_CONFIG_HOME", "", config_home, "/home/tester/.config" },
        { "config relative is ignored", "XDG_CONFIG_HOME", "rel/dir", config_home, "/home/tester/.config" },
        { "data set", "XDG_DATA_HOME", "/x/data", data_home, "/x/data" },
        { "data unset", "XDG_DATA_HOME", nullptr, data_home, "/home/tester/.local/share" },
        { "cache set", "XDG_CACHE_HOME", "/x/cache", cache_home, "/x/cache" },
        { "cache unset", "XDG_CACHE_HOME", nullptr, cache_home, "/home/tester/.cache" },
        { "temp set", "TMPDIR", "/x/tmp", temp_folder, "/x/tmp" },
        { "temp unset", "TMPDIR", nullptr, temp_folder, "/tmp" },
    };
    for (auto const& c : cases) {
        ScopedEnvironment environment;
        environment.set("HOME", "/home/tester");
        environment.set(c.variable, c.value ? std::optional<std::string>(c.value) : std::nullopt);
        EXPECT_EQ(c.folder(), c.expected) << c.name;
    }
}

TEST(Folders, HomeFromTheAccountWhenUnset)
{
    ScopedEnvironment environment("HOME", std::nullopt);
    auto home = home_folder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home.front(), '/');
}

}
}

#include "window/painting.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tarnwick::webview {
namespace {

TEST(Painting, PaintsOnTheCpuOnlyWithoutARenderNodeAndNoValueOfThePersons)
{
    struct Case {
        char const* current;
        bool render_node;
        std::optional<std::string> setting;
    };
    Case const cases[] = {
        { nullptr, false, "1" },
        { nullptr, true, std::nullopt },
        { "0", false, std::nullopt },
        { "", false, std::nullopt },
        { "1", true, std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(cpu_painting_setting(c.current, c.render_node), c.setting) << (c.current ? c.current : "(unset)") << ", " << c.render_node;
}

TEST(Painting, FindsARenderNodeByItsName)
{
    testing::TempFolder folder;
    auto const dri = folder.path() / "dri";
    EXPECT_FALSE(has_render_node(dri)) << "no folder";
    std::filesystem::create_directories(dri / "by-path");
    std::ofstream(dri / "card0").put('x');
    EXPECT_FALSE(has_render_node(dri)) << "a card without a render node";
    std::ofstream(dri / "renderD128").put('x');
    EXPECT_TRUE(has_render_node(dri));
}

TEST(Painting, KeepsTheValueThePersonSet)
{
    char const* const name = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
    char const* const before = std::getenv(name);
    std::optional<std::string> const kept = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv(name, "0", 1);
    choose_painting();
    EXPECT_STREQ(std::getenv(name), "0");
    if (kept)
        ::setenv(name, kept->c_str(), 1);
    else
        ::unsetenv(name);
}

}
}

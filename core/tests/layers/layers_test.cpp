// The include check every build runs over core/src (core/check_layers.cmake),
// run here on small trees that each break one rule, and on the real tree.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/wait.h>

namespace {

struct Checked {
    bool passed { false };
    std::string output;
};

Checked check(std::string const& source_dir)
{
    std::string command = std::string("'") + TARNWICK_CMAKE_COMMAND + "' -DSOURCE_DIR='" + source_dir + "' -P '"
        + TARNWICK_SOURCE_DIR + "/core/check_layers.cmake' 2>&1";
    Checked checked;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return checked;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        checked.output += buffer;
    int status = ::pclose(pipe);
    checked.passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return checked;
}

TEST(CoreLayers, TheSourceTreeKeepsItsLayers)
{
    auto checked = check(std::string(TARNWICK_SOURCE_DIR) + "/core/src");
    EXPECT_TRUE(checked.passed) << checked.output;
}

TEST(CoreLayers, EachBrokenRuleFailsNamingTheInclude)
{
    struct Case {
        std::string_view tree;
        std::string_view fault;
    };
    Case const cases[] = {
        { "upward", "project/a.h includes \"history/b.h\": history/ is not below project/" },
        { "sideways", "history/a.cpp includes \"recording/b.h\": recording/ is not below history/" },
        { "shared_reaches_store", "json/a.h is shared with the front end but includes \"store/b.h\"" },
        { "shared_thread", "timeline/a.cpp is shared with the front end but includes <thread>" },
        { "shared_platform", "paths/a.cpp is shared with the front end but includes \"file_io.h\"" },
        { "shared_library", "page/a.cpp is shared with the front end but includes <unicode/ustring.h>" },
        { "unplaced", "core/src/gadgets/ is in no layer of core/layers.cmake" },
    };
    for (auto const& c : cases) {
        auto checked = check(std::string(TARNWICK_TEST_DATA) + "/" + std::string(c.tree));
        EXPECT_FALSE(checked.passed) << c.tree;
        EXPECT_NE(checked.output.find(c.fault), std::string::npos) << c.tree << ": " << checked.output;
    }

    // Downward includes, own-folder includes, commented includes and
    // library headers outside the shared folders are all fine.
    auto sound = check(std::string(TARNWICK_TEST_DATA) + "/sound");
    EXPECT_TRUE(sound.passed) << sound.output;
}

}

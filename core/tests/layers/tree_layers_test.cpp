// The library layer check of the whole tree (cmake/TreeLayers.cmake and
// cmake/check_tree_layers.cmake), configured and run on small trees that
// each break one rule. The real tree is checked by its own every build.

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using tarnwick::testing::run_command;
using tarnwick::testing::shell_quote;
using tarnwick::testing::TempFolder;

struct Checked {
    bool passed { false };
    std::string output;
};

// Configures the tree, then runs its include check alone.
Checked check(std::string_view tree)
{
    TempFolder build;
    std::string const cmake = shell_quote(TARNWICK_CMAKE_COMMAND);
    std::string const binary = shell_quote(build.path().string());
    auto configured = run_command(cmake + " -S " + shell_quote(std::string(TARNWICK_TEST_DATA) + "/tree/" + std::string(tree))
        + " -B " + binary + " -DTARNWICK_ROOT=" + shell_quote(TARNWICK_SOURCE_DIR) + " 2>&1");
    if (configured.second != 0)
        return { false, configured.first };
    auto built = run_command(cmake + " --build " + binary + " --target tarnwick_tree_layers 2>&1");
    return { built.second == 0, configured.first + built.first };
}

TEST(TreeLayers, EachBrokenRuleFailsNamingTheIncludeOrLink)
{
    struct Case {
        std::string_view tree;
        std::string_view fault;
    };
    Case const cases[] = {
        { "upward", "src/low/low.h:3 includes \"high/high.h\": src/high/ belongs to high, which is not in a layer below low" },
        { "unlinked", "src/high/high.h:4 includes \"side/side.h\": src/side/ belongs to side, which high does not link" },
        { "link_up", "low (CMakeLists.txt) links high, which is not in a layer below it in ../layers.cmake" },
        { "unplaced", "stray (CMakeLists.txt) is in no layer of ../layers.cmake" },
        { "foreign_source", "low (CMakeLists.txt) builds src/high/part.cpp, which belongs to high" },
    };
    for (auto const& c : cases) {
        auto checked = check(c.tree);
        EXPECT_FALSE(checked.passed) << c.tree;
        EXPECT_NE(checked.output.find(c.fault), std::string::npos) << c.tree << ": " << checked.output;
    }

    // Links down, includes of what is linked and commented includes pass.
    auto sound = check("sound");
    EXPECT_TRUE(sound.passed) << sound.output;
}

}

// The layer check of the whole tree (cmake/TreeLayers.cmake and
// cmake/check_tree_layers.cmake): libraries, the folders of a layered
// folder and the libraries the front end builds too, configured and run on
// small trees that break its rules. The real tree is checked by its own
// every build.

#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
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
        { "folders", "src/high/bottom/bottom.h:3 includes \"high/top/top.h\": src/high/top/ is not in a folder layer below src/high/bottom/ in ../layers.cmake" },
        { "folders", "src/high/beside/beside.h:3 includes \"high/bottom/bottom.h\": src/high/bottom/ is not in a folder layer below src/high/beside/ in ../layers.cmake" },
        { "folders", "src/high/gadgets/ is in no folder layer of src/high in ../layers.cmake" },
        { "front_end", "src/low/engine.h:5 includes <thread>, which low may not include: it also builds for the front end" },
        { "front_end", "src/low/engine.h:6 includes <unicode/ustring.h>, which low may not include: it also builds for the front end" },
        { "front_end", "src/low/engine.h:7 includes \"file_io.h\", which is no header of low or of what it links: it also builds for the front end" },
    };
    std::map<std::string_view, Checked> checked;
    for (auto const& c : cases) {
        auto [at, fresh] = checked.try_emplace(c.tree);
        if (fresh)
            at->second = check(c.tree);
        EXPECT_FALSE(at->second.passed) << c.tree;
        EXPECT_NE(at->second.output.find(c.fault), std::string::npos) << c.tree << ": " << at->second.output;
    }

    // Links down, includes of what is linked and of lower or the same
    // folders, the standard library and commented includes pass.
    auto sound = check("sound");
    EXPECT_TRUE(sound.passed) << sound.output;
}

}

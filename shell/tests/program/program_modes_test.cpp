// The first argument picks the program's mode: "mcp" the relay, then
// "apply-update" the updater step, anything else the desktop application.
// Without a display the desktop application says so and ends with 101,
// which tells it apart from the other two here.
#include "test_support/child_process.h"
#include "test_support/environment.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::shell {
namespace {

std::string const program = std::string(TARNWICK_BINARY_DIR) + "/bin/tarnwick-ossel";
std::string const no_display
    = "the Tarnwick Ossel window failed to start: no display to open it on (DISPLAY or WAYLAND_DISPLAY is not set or "
      "cannot be reached)\n";

TEST(ProgramModes, TheFirstArgumentAloneChoosesTheMode)
{
    if (!std::filesystem::exists(program))
        TARNWICK_SKIP_WITHOUT_PEER() << "the built program " << program;
    testing::TempFolder folder;
    testing::ScopedEnvironment environment;
    environment.set("DISPLAY", std::nullopt);
    environment.set("WAYLAND_DISPLAY", std::nullopt);
    environment.set("TARNWICK_OSSEL_CONFIG_DIR", (folder.path() / "config").string());
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string errors;
    };
    Case const cases[] = {
        { {}, 101, no_display },
        { { "MCP" }, 101, no_display },
        { { "--mcp" }, 101, no_display },
        { { "Apply-Update", "1", "2", "3", "4" }, 101, no_display },
        { { "open", "apply-update" }, 101, no_display },
        { { "\xff\xfe" }, 101, no_display },
        // The relay ignores what follows and ends with its input.
        { { "mcp", "--verbose", "apply-update" }, 0, "" },
        // The updater's own count of arguments: nothing done, 2.
        { { "apply-update", "1", "2", "3" }, 2, "" },
        { { "apply-update", "mcp", "2", "3", "4", "5" }, 2, "" },
    };
    for (auto const& c : cases) {
        std::vector<std::string> argv { program };
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto const ran = testing::run_child(argv, {}, "");
        std::string shown;
        for (auto const& argument : c.arguments)
            shown += " [" + argument + "]";
        EXPECT_EQ(ran.exit_code, c.code) << shown;
        EXPECT_EQ(ran.err, c.errors) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "config" / "mcp.json"));
}

}
}

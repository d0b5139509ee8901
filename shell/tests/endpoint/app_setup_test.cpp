#include "../support/shell_fixture.h"

#include "lib/app_setup.h"
#include "lib/project_lists.h"
#include "test_support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

namespace tarnwick::shell::testing {
namespace {

using AppSetup = ShellFixture;

TEST_F(AppSetup, TheFirstListedFolderThatExistsIsReopened)
{
    std::string const second = make_project("second");
    std::string const third = make_project("third");
    write_whole(projects() + "/a-file", "x");
    save_project_lists(*m_host, { projects() + "/gone", projects() + "/a-file", second, third });
    reopen_last_project(*m_host);
    EXPECT_EQ(m_host->current_project()->root(), second);
    // The entries passed over stay listed, after the reopened one.
    EXPECT_EQ(read_path_list(config_folder(), "projects.json").value(),
        (std::vector<std::string> { second, projects() + "/gone", projects() + "/a-file", third }));
}

TEST_F(AppSetup, AFolderThatFailsToOpenLeavesNoProjectAndNoLaterOneIsTried)
{
    std::string const blocked = make_project("blocked");
    std::string const later = make_project("later");
    save_project_lists(*m_host, { blocked, later });
    // The reviews folder cannot be made, so the opening fails.
    write_whole(config_file("reviews"), "a file where the folder goes");
    reopen_last_project(*m_host);
    EXPECT_FALSE(m_host->current_project());
}

TEST_F(AppSetup, TheWholeStartWithNoListOpensNothingAndStartsTheEndpoint)
{
    // A killed run's temporary files go; a live writer's stay.
    pid_t const child = tarnwick::testing::run_forked({}).pid;
    ASSERT_GT(child, 0);
    std::string const hex = "0123456789abcdef0123456789abcdef";
    std::string const left = config_file(".settings.json." + std::to_string(child) + "." + hex);
    std::string const live = config_file(".settings.json." + std::to_string(::getpid()) + "." + hex);
    write_whole(left, "half");
    write_whole(live, "being written");
    ::setenv("TARNWICK_OSSEL_CONFIG_DIR", config_folder().c_str(), 1);
    EXPECT_EQ(find_config_folder(), config_folder());
    std::filesystem::path settled;
    auto started = app_setup(m_window, m_runtime,
        SetupHooks {
            [&](std::filesystem::path const& folder) { settled = folder; },
            "https://ossel.tarnwick.dev",
        });
    ::unsetenv("TARNWICK_OSSEL_CONFIG_DIR");
    EXPECT_EQ(settled, config_folder());
    EXPECT_FALSE(exists(left));
    EXPECT_EQ(read_whole(live), "being written");
    EXPECT_EQ(started.host->service_base_url(), "https://ossel.tarnwick.dev");
    EXPECT_FALSE(started.host->current_project());
    EXPECT_EQ(read_whole(config_file("projects.json")), "[]");
    ASSERT_TRUE(m_window->wait_for("mcp-status"));
    EXPECT_TRUE(started.host->mcp_status().listening);
    started.endpoint->stop();
    run_exit_work(*started.host);
    EXPECT_FALSE(exists(config_file("mcp.json")));
}

}
}

#include "gh_fixture.h"
#include "update/ci/branch_compare.h"
#include "update/ci/gh_runner.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tarnwick::update {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;
using testing::write_script;

constexpr std::string_view missing_cli
    = "Updating from CI needs the GitHub CLI signed in with access to tarnwick/ossel: install it from "
      "https://cli.github.com and run gh auth login, or update from the release (source release).";

std::string outcome(UpdateResult<std::string> const& result)
{
    return result.ok() ? "out: " + result.value() : "error: " + result.error().message;
}

TEST(GhRunner, MissingCli)
{
    TempFolder folder;
    EXPECT_EQ(outcome(run_gh(std::nullopt, { "api" })), "error: " + std::string(missing_cli));
    ScopedEnvironment override("TARNWICK_OSSEL_GH", folder / "no-gh-here");
    auto found = find_github_cli();
    EXPECT_EQ(found, folder / "no-gh-here");
    EXPECT_EQ(outcome(run_gh(found, { "api" })), "error: " + std::string(missing_cli));
    EXPECT_EQ(outcome(run_gh(folder / "no-folder/gh", { "api" })), "error: " + std::string(missing_cli));
}

TEST(GhRunner, StandInClis)
{
    TempFolder folder;
    auto const cli = folder / "gh";
    struct Case {
        std::string_view name;
        std::string script;
        std::vector<std::string> arguments;
        std::string outcome;
    };
    Case const cases[] = {
        { "output with its line end", "printf 'a b\\n'\n", {}, "out: a b\n" },
        { "bytes that are not UTF-8", "printf 'x\\377y'\n", {}, "out: x\xef\xbf\xbdy" },
        { "arguments unchanged, no shell", "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n",
            { "a b", "\"q\"", "$(id)", "", "*" }, "out: [a b][\"q\"][$(id)][][*]" },
        { "standard input is empty", "cat; echo done\n", {}, "out: done\n" },
        { "white space only on error", "printf ' \\n\\t' >&2; exit 1\n", {},
            "error: the GitHub CLI said: nothing (it failed)" },
        { "lines on error, trimmed at the ends", "printf '\\n first\\n second \\n\\n' >&2; echo dropped; exit 2\n", {},
            "error: the GitHub CLI said: first\n second" },
        { "ended by a signal", "kill -KILL $$\n", {}, "error: the GitHub CLI said: nothing (it failed)" },
        { "only the standard descriptors", "ls /proc/self/fd\n", {}, "out: 0\n1\n2\n3\n" },
    };
    // A listening socket of the application must not reach the CLI.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    ASSERT_EQ(::dup2(listener, 61), 61);
    ::close(listener);
    for (auto const& c : cases) {
        write_script(cli, c.script);
        EXPECT_EQ(outcome(run_gh(cli, c.arguments)), c.outcome) << c.name;
    }
    ::close(61);
}

TEST(GhRunner, LargeOutputsOnBothStreams)
{
    TempFolder folder;
    auto const cli = folder / "gh";
    write_script(cli, "head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o; exit 1\n");
    auto result = run_gh(cli, {});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "the GitHub CLI said: " + std::string(3000000, 'e'));
}

TEST(GhRunner, CliThatCannotBeRun)
{
    TempFolder folder;
    auto const cli = folder / "gh";
    testing::write_whole(cli, "#!/bin/sh\n");
    std::filesystem::permissions(cli, std::filesystem::perms::owner_read);
    EXPECT_EQ(outcome(run_gh(cli, {})), "error: cannot run the GitHub CLI: Permission denied (os error 13)");
}

using testing::RealGh;

TEST_F(RealGh, ItsOwnErrorArrivesAfterTheLeadIn)
{
    auto result = run_gh(find_github_cli(), { "run", "view", "999", "-R", "tarnwick/ossel", "--json", "databaseId" });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message,
        "the GitHub CLI said: failed to get run: HTTP 404: Not Found (https://" + github().host()
            + "/api/v3/repos/tarnwick/ossel/actions/runs/999?exclude_pull_requests=true)");
    auto seen = github().requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].authorization, "token test-token");
}

TEST_F(RealGh, BranchComparison)
{
    github().set_comparison(
        R"({"ahead_by": 4, "files": [{"filename": "websites/tarnwick-ossel/app.ts"}, {"filename": "README.md"}, {"filename": ".github/workflows/tarnwick-ossel-app-release.yaml"}]})");
    auto compared = compare_branch(find_github_cli(), "abc123", "feature/x");
    ASSERT_TRUE(compared);
    EXPECT_EQ(json::write(*compared),
        R"({"appFileCount":2,"appFiles":["websites/tarnwick-ossel/app.ts",".github/workflows/tarnwick-ossel-app-release.yaml"],"commits":4})");
    auto seen = github().requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/api/v3/repos/tarnwick/ossel/compare/abc123...feature/x");
}

TEST_F(RealGh, ComparisonThatFailsGivesNothing)
{
    // No comparison is served: gh ends with an error, and nothing is said.
    EXPECT_FALSE(compare_branch(find_github_cli(), "abc123", "feature/x"));
}

}
}

#include "gh_fixture.h"
#include "update/find_build.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::update {
namespace {

using testing::ArtifactFiles;
using testing::FakeRun;
using testing::RealGh;

constexpr std::uint64_t now = 1800000000;
std::string const installer_bytes = "stand-in installer: /S /UPDATE\n";

std::string ago(std::uint64_t seconds)
{
    return format_utc_seconds(now - seconds);
}

std::string run_url(std::uint64_t id)
{
    return "https://github.com/tarnwick/ossel/actions/runs/" + std::to_string(id);
}

std::string digest_of(std::string const& bytes)
{
    testing::TempFolder folder;
    testing::write_whole(folder / "x", bytes);
    return sha256_of_file(folder / "x").value();
}

// The Windows artifact of a build: its record and its installer.
ArtifactFiles artifact(std::string const& record_extra
    = R"(, "commit": "c0ffee00", "builtAt": "2026-12-01T00:00:00Z", "version": "0.2.0")")
{
    return {
        { "platforms/windows.json",
            R"({"asset": "Tarnwick-Ossel-windows-x64-setup.exe", "sha256": ")" + digest_of(installer_bytes)
                + R"(", "size": )" + std::to_string(installer_bytes.size()) + record_extra + "}" },
        { "download/Tarnwick-Ossel-windows-x64-setup.exe", installer_bytes },
    };
}

UpdateRequest by_branch(std::optional<std::string> branch)
{
    UpdateRequest request;
    request.source = UpdateSource::Ci;
    request.branch = std::move(branch);
    return request;
}

UpdateRequest by_run(std::uint64_t id)
{
    UpdateRequest request;
    request.source = UpdateSource::Ci;
    request.run_id = id;
    return request;
}

std::string message_of(UpdateResult<FoundBuild> const& found)
{
    return found.ok() ? std::string("ok") : found.error().message;
}

TEST_F(RealGh, NewestGoodRunOfABranchWithTheNewerOneStillGoing)
{
    github().add_run({ 11, "sha-going", "feature/x", "in_progress", "", ago(3600) });
    github().add_run({ 10, "sha-good", "feature/x", "completed", "success", ago(7200) });
    github().add_run({ 9, "sha-older", "feature/x", "completed", "success", ago(9000) });
    github().set_artifact(10, artifact());
    github().set_comparison(R"({"ahead_by": 3, "files": [{"filename": "websites/tarnwick-ossel/a.ts"}]})");
    auto const work = folder("work");
    auto found = find_ci_build(by_branch("  feature/x "), work, now);
    ASSERT_TRUE(found.ok()) << found.error().message;
    auto const& candidate = found.value().candidate;
    EXPECT_EQ(candidate.source, UpdateSource::Ci);
    EXPECT_EQ(candidate.commit, "c0ffee00");
    EXPECT_EQ(candidate.branch, "feature/x");
    EXPECT_EQ(candidate.run, 10u);
    EXPECT_EQ(candidate.url, run_url(10));
    EXPECT_EQ(candidate.built_at, "2026-12-01T00:00:00Z");
    EXPECT_EQ(candidate.version, "0.2.0");
    auto const* installer = std::get_if<CiInstaller>(&found.value().installer);
    ASSERT_TRUE(installer);
    EXPECT_EQ(installer->path, work + "/download/Tarnwick-Ossel-windows-x64-setup.exe");
    EXPECT_EQ(testing::read_whole(installer->path), installer_bytes);
    ASSERT_TRUE(found.value().in_progress);
    EXPECT_EQ(found.value().in_progress->database_id, 11u);
    EXPECT_EQ(found.value().in_progress->created_at, ago(3600));
    ASSERT_TRUE(found.value().newer_on_branch);
    EXPECT_EQ(json::write(*found.value().newer_on_branch),
        R"({"appFileCount":1,"appFiles":["websites/tarnwick-ossel/a.ts"],"commits":3})");

    bool listed = false;
    bool compared = false;
    for (auto const& seen : github().requests()) {
        if (seen.path.ends_with("/actions/workflows/77/runs")) {
            listed = true;
            EXPECT_NE(seen.query.find("branch=feature%2Fx"), std::string::npos) << seen.query;
            EXPECT_NE(seen.query.find("per_page=20"), std::string::npos) << seen.query;
        }
        if (seen.path.find("/compare/") != std::string::npos) {
            compared = true;
            EXPECT_EQ(seen.path, "/api/v3/repos/tarnwick/ossel/compare/sha-good...feature/x");
        }
    }
    EXPECT_TRUE(listed && compared);
}

TEST_F(RealGh, RecordWithoutItsOwnCommitTakesTheRunsAndComparisonMayFail)
{
    github().add_run({ 10, "sha-good", "master", "completed", "success", ago(7200) });
    github().set_artifact(10, artifact(""));
    auto found = find_ci_build(by_branch(std::nullopt), folder("work"), now);
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(found.value().candidate.commit, "sha-good");
    EXPECT_EQ(found.value().candidate.built_at, ago(7200));
    EXPECT_FALSE(found.value().candidate.version);
    EXPECT_FALSE(found.value().in_progress);
    EXPECT_FALSE(found.value().newer_on_branch);
}

TEST_F(RealGh, ChoosingAmongTheRunsOfABranch)
{
    struct Case {
        std::string_view name;
        std::vector<FakeRun> runs;
        std::string message;
        std::uint64_t chosen;
        std::optional<std::uint64_t> in_progress;
    };
    Case const cases[] = {
        { "no runs", {}, "master has no build; pass build: true to start one", 0, {} },
        { "only failed ones",
            { { 5, "s5", "master", "completed", "failure", ago(100) },
                { 4, "s4", "master", "completed", "cancelled", ago(200) } },
            "master has no build; pass build: true to start one", 0, {} },
        { "only unfinished ones",
            { { 6, "s6", "master", "queued", "", ago(50) }, { 7, "s7", "master", "in_progress", "", ago(10) } },
            "master has no finished build yet; one started at " + ago(10) + " is still running: " + run_url(7), 0, {} },
        { "a newer failure is passed over",
            { { 5, "s5", "master", "completed", "failure", ago(100) },
                { 4, "s4", "master", "completed", "success", ago(200) } },
            "ok", 4, {} },
        { "an unfinished run as old as the chosen one is not newer",
            { { 5, "s5", "master", "queued", "", ago(200) }, { 4, "s4", "master", "completed", "success", ago(200) } },
            "ok", 4, {} },
        { "of two as old, the first listed",
            { { 8, "s8", "master", "completed", "success", ago(300) },
                { 9, "s9", "master", "completed", "success", ago(300) } },
            "ok", 8, {} },
    };
    int round = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case lists its own runs on a fresh fake.
        testing::TempFolder scratch;
        testing::FakeGitHub fresh(scratch.path());
        ASSERT_TRUE(fresh.ok());
        std::vector<std::unique_ptr<testing::ScopedEnvironment>> environment;
        for (auto const& [name, value] : fresh.gh_environment())
            environment.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
        for (auto const& run : c.runs) {
            fresh.add_run(run);
            fresh.set_artifact(run.id, artifact());
        }
        auto found = find_ci_build(by_branch(std::nullopt), folder("work-" + std::to_string(round++)), now);
        EXPECT_EQ(message_of(found), c.message);
        if (!found.ok())
            continue;
        EXPECT_EQ(found.value().candidate.run, c.chosen);
        EXPECT_EQ(found.value().in_progress.has_value(), c.in_progress.has_value());
    }
}

TEST_F(RealGh, RunNamedByItsId)
{
    github().add_run({ 20, "sha20", "trial", "completed", "success", ago(7200) });
    github().add_run({ 21, "sha21", "trial", "completed", "success", ago(7200), 99 });
    github().add_run({ 22, "sha22", "trial", "completed", "cancelled", ago(7200) });
    github().add_run({ 23, "sha23", "trial", "in_progress", "", ago(60) });
    github().add_run({ 24, "sha24", "trial", "completed", "success", ago(604800) });
    github().add_run({ 25, "sha25", "trial", "completed", "success", ago(604799) });
    github().add_run({ 26, "sha26", "trial", "completed", "success", ago(60) });
    for (std::uint64_t id : { 20, 25 })
        github().set_artifact(id, artifact());
    struct Case {
        std::uint64_t id;
        std::string message;
    };
    Case const cases[] = {
        { 20, "ok" },
        { 21, "run 21 is not a run of the app's release workflow (tarnwick-ossel-app-release.yaml)" },
        { 22, "run 22 has not finished well (completed cancelled): " + run_url(22) },
        { 23, "run 23 has not finished well (in_progress ): " + run_url(23) },
        { 24,
            "the newest build (" + run_url(24) + ", " + ago(604800)
                + ") is over 7 days old, so GitHub no longer keeps its installer; pass build: true to build trial "
                  "again" },
        { 25, "ok" },
        { 26,
            "run 26 has no Windows installer to download (a release run that built nothing new has none): the GitHub "
            "CLI said: no valid artifacts found to download" },
        { 404,
            "the GitHub CLI said: failed to get run: HTTP 404: Not Found (https://" + github().host()
                + "/api/v3/repos/tarnwick/ossel/actions/runs/404?exclude_pull_requests=true)" },
    };
    for (auto const& c : cases) {
        auto found = find_ci_build(by_run(c.id), folder("work-" + std::to_string(c.id)), now);
        EXPECT_EQ(message_of(found), c.message) << c.id;
        if (!found.ok())
            continue;
        EXPECT_EQ(found.value().candidate.run, c.id);
        EXPECT_FALSE(found.value().in_progress);
        EXPECT_FALSE(found.value().newer_on_branch);
    }
    // A lookup by run never lists the branch.
    for (auto const& seen : github().requests())
        EXPECT_FALSE(seen.path.ends_with("/runs")) << seen.path;
}

TEST_F(RealGh, WorkflowThatGhCannotName)
{
    github().add_run({ 20, "sha20", "trial", "completed", "success", ago(7200) });
    github().set_workflow_id_text(R"({"id": "seventy-seven"})");
    EXPECT_EQ(message_of(find_ci_build(by_run(20), folder("work"), now)),
        "gh did not say which workflow tarnwick-ossel-app-release.yaml is");
}

TEST_F(RealGh, ArtifactThatDoesNotProveItself)
{
    // One byte changed, the length kept.
    std::string changed = installer_bytes;
    changed.back() = '!';
    auto bad = artifact();
    bad["download/Tarnwick-Ossel-windows-x64-setup.exe"] = changed;
    github().add_run({ 30, "sha30", "master", "completed", "success", ago(60) });
    github().set_artifact(30, bad);
    EXPECT_EQ(message_of(find_ci_build(by_run(30), folder("work-30"), now)),
        "the downloaded installer's SHA-256 is " + digest_of(changed) + ", not the " + digest_of(installer_bytes)
            + " its build recorded");

    ArtifactFiles no_record { { "download/Tarnwick-Ossel-windows-x64-setup.exe", installer_bytes } };
    github().add_run({ 31, "sha31", "master", "completed", "success", ago(60) });
    github().set_artifact(31, no_record);
    EXPECT_EQ(message_of(find_ci_build(by_run(31), folder("work-31"), now)),
        "the build has no windows.json beside its installer");
}

TEST_F(RealGh, BadBranchNamesNeverReachGh)
{
    EXPECT_EQ(message_of(find_ci_build(by_branch("-x"), folder("work"), now)), "\"-x\" is not a branch name");
    EXPECT_EQ(message_of(find_ci_build(by_branch("a..b"), folder("work"), now)), "\"a..b\" is not a branch name");
    EXPECT_TRUE(github().requests().empty());
}

}
}

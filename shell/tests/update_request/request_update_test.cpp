#include "request_fixture.h"
#include "test_support/child_process.h"
#include "update/update_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <regex>
#include <string>

namespace tarnwick::update {
namespace {

using namespace std::chrono_literals;
using testing::outcome_of;
using testing::read_whole;
using testing::RequestStage;
using testing::trial_build;
using testing::write_whole;

UpdateRequest build_of(std::optional<std::string> branch)
{
    UpdateRequest request;
    request.source = UpdateSource::Ci;
    request.build = true;
    request.branch = std::move(branch);
    return request;
}

UpdateRequest check_of_run(std::uint64_t id)
{
    UpdateRequest request;
    request.source = UpdateSource::Ci;
    request.run_id = id;
    request.check_only = true;
    return request;
}

constexpr std::string_view null_running = R"({"branch":null,"builtAt":null,"commit":null,"run":null})";

TEST_F(RequestStage, BuildStart)
{
    auto answer = request_update_as(RunningBuild {}, context(), build_of("  feature/x "));
    EXPECT_EQ(outcome_of(answer),
        R"({"action":"building","lastUpdate":null,"message":"Started a build of feature/x on GitHub (about 20 minutes): https://github.com/tarnwick/ossel/actions/workflows/tarnwick-ossel-app-release.yaml. Call update_app again once it has finished to install it.","running":)"
            + std::string(null_running) + R"(,"source":"ci"})");
    EXPECT_EQ(gh_calls(), "workflow run tarnwick-ossel-app-release.yaml -R tarnwick/ossel --ref feature/x\n");
    EXPECT_TRUE(work_folders().empty()) << "a build start makes no work folder";
}

TEST_F(RequestStage, BuildStartRefusals)
{
    struct Case {
        std::string_view name;
        std::optional<std::string> branch;
        std::string outcome;
        bool gh_ran;
    };
    Case const cases[] = {
        { "master when none is named", std::nullopt, "ok", true },
        { "a leading hyphen", "-x", "error: \"-x\" is not a branch name", false },
        { "two dots", "a..b", "error: \"a..b\" is not a branch name", false },
        { "the release branch", " Release ",
            "error: a build of release publishes it and redeploys ossel.tarnwick.dev, so update_app never starts one; "
            "it builds "
            "trial builds of other branches only",
            false },
        { "refs/heads/release", "refs/heads/release",
            "error: a build of release publishes it and redeploys ossel.tarnwick.dev, so update_app never starts one; "
            "it builds "
            "trial builds of other branches only",
            false },
    };
    for (auto const& c : cases) {
        std::filesystem::remove(path("gh-calls"));
        auto answer = request_update_as(RunningBuild {}, context(), build_of(c.branch));
        std::string got = outcome_of(answer);
        EXPECT_EQ(answer.ok() ? std::string("ok") : got, c.outcome) << c.name;
        EXPECT_EQ(std::filesystem::exists(path("gh-calls")), c.gh_ran) << c.name;
    }
    EXPECT_EQ(gh_calls(), "");
    testing::ScopedEnvironment no_gh("TARNWICK_OSSEL_GH", path("no-gh"));
    EXPECT_EQ(outcome_of(request_update_as(RunningBuild {}, context(), build_of("feature/x"))),
        "error: Updating from CI needs the GitHub CLI signed in with access to tarnwick/ossel: install it from "
        "https://cli.github.com and run gh auth login, or update from the release (source release).");
}

TEST_F(RequestStage, SourceInForce)
{
    struct Case {
        std::string_view name;
        std::optional<std::string> branch;
        std::optional<UpdateSource> asked;
        std::string source;
    };
    Case const cases[] = {
        { "a release build", "release", std::nullopt, "release" },
        { "Release is not release", "Release", std::nullopt, "ci" },
        { "release with a space is not release", "release ", std::nullopt, "ci" },
        { "no branch", std::nullopt, std::nullopt, "ci" },
        { "a trial build", "master", std::nullopt, "ci" },
        { "asked for", "master", UpdateSource::Release, "release" },
    };
    for (auto const& c : cases) {
        RunningBuild running;
        running.branch = c.branch;
        UpdateRequest request = build_of("feature/x");
        request.source = c.asked;
        auto answer = request_update_as(running, context(), request);
        ASSERT_TRUE(answer.ok()) << c.name;
        EXPECT_EQ(answer.value().find("source")->as_string(), c.source) << c.name;
    }
}

TEST_F(RequestStage, LastUpdateShowsTheRecordAsItWas)
{
    Record record;
    record.from = { "aaa", "master", 5, std::nullopt };
    record.to = { UpdateSource::Release, "bbb", "release", std::nullopt, "https://x/releases/latest.json", "t", "v" };
    record.started_at = "s";
    record.backup = "/b";
    record.status = UpdateStatus::Failed;
    record.installer_exit = -3;
    record.error = "the installer stopped with exit code -3";
    ASSERT_TRUE(write_update_record(record, config() + "/update.json").ok());
    auto answer = request_update_as(RunningBuild {}, context(), build_of("x"));
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(json::write(*answer.value().find("lastUpdate")),
        R"({"backup":"/b","error":"the installer stopped with exit code -3","from":{"branch":"master","builtAt":null,"commit":"aaa","run":5},"installerExit":-3,"startedAt":"s","status":"failed","to":{"branch":"release","builtAt":"t","commit":"bbb","run":null,"source":"release","url":"https://x/releases/latest.json","version":"v"}})");
    write_whole(config() + "/update.json", "not a record");
    EXPECT_TRUE(request_update_as(RunningBuild {}, context(), build_of("x")).value().find("lastUpdate")->is_null());
}

TEST_F(RequestStage, CheckMakesAPrivateWorkFolderAndRemovesIt)
{
    auto answer = request_update_as(trial_build(), context(), check_of_run(40));
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    auto keys = std::string();
    for (auto const& member : answer.value().as_object())
        keys += member.key + ",";
    EXPECT_EQ(keys, "action,available,lastUpdate,message,running,source,verdict,");
    auto seen = read_whole(path("work-folders"));
    std::regex const named(std::regex_replace(temp(), std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&")
        + "/tarnwick-ossel-update-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12} 700\n");
    EXPECT_TRUE(std::regex_match(seen, named)) << seen;
    EXPECT_TRUE(work_folders().empty());

    // The flag was cleared: the next run goes ahead, in a new folder.
    ASSERT_TRUE(request_update_as(trial_build(), context(), check_of_run(40)).ok());
    EXPECT_NE(read_whole(path("work-folders")).substr(seen.size()), seen);
}

TEST_F(RequestStage, FailedRunRemovesItsFolderAndClearsTheFlag)
{
    write_whole(path("no-artifact"), "");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(outcome_of(request_update_as(trial_build(), context(), check_of_run(40))),
            "error: run 40 has no Windows installer to download (a release run that built nothing new has none): the "
            "GitHub "
            "CLI said: no valid artifacts found to download")
            << round;
        EXPECT_TRUE(work_folders().empty()) << round;
    }
}

TEST_F(RequestStage, WorkFolderThatCannotBeMade)
{
    write_whole(temp() + "/not-a-folder", "");
    testing::ScopedEnvironment blocked("TMPDIR", temp() + "/not-a-folder/deeper");
    EXPECT_EQ(outcome_of(request_update_as(trial_build(), context(), check_of_run(40))),
        "error: File exists (os error 17)");
    testing::ScopedEnvironment back("TMPDIR", temp());
    EXPECT_TRUE(request_update_as(trial_build(), context(), check_of_run(40)).ok()) << "the flag was cleared";
}

TEST_F(RequestStage, OneUpdateAtATimeWhileBuildStartsGoAhead)
{
    write_whole(path("hold"), "");
    auto first = std::async(std::launch::async,
        [this] { return request_update_as(trial_build(), context(), check_of_run(40)); });
    // The first run holds inside gh, its folder made.
    for (int i = 0; i < 500 && work_folders().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(work_folders().size(), 1u);
    UpdateRequest install;
    install.source = UpdateSource::Ci;
    install.run_id = 40;
    EXPECT_EQ(outcome_of(request_update_as(trial_build(), context(), check_of_run(40))),
        "error: an update is already under way");
    EXPECT_EQ(outcome_of(request_update_as(trial_build(), context(), install)),
        "error: an update is already under way");
    EXPECT_EQ(work_folders().size(), 1u) << "the refused runs made no folder";
    std::filesystem::remove(path("hold"));
    EXPECT_TRUE(request_update_as(RunningBuild {}, context(), build_of("feature/x")).ok());
    EXPECT_TRUE(first.get().ok());
    EXPECT_TRUE(work_folders().empty());
}

// Runs `body` in a child process, where a hand-over may leave the flag
// set, and answers what it printed.
std::string in_child(std::function<std::string()> const& body)
{
    auto const forked = tarnwick::testing::run_forked(body);
    EXPECT_EQ(forked.exit_code, 0);
    return forked.out;
}

TEST_F(RequestStage, AfterAHandOverOnlyBuildStartsGoAhead)
{
    UpdateRequest install;
    install.source = UpdateSource::Ci;
    install.run_id = 40;
    std::string said = in_child([&] {
        std::string lines;
        auto handed = request_update_as(trial_build(), context(), install);
        lines += (handed.ok() ? handed.value().find("action")->as_string() : handed.error().message) + "\n";
        lines += outcome_of(request_update_as(trial_build(), context(), check_of_run(40))) + "\n";
        lines += outcome_of(request_update_as(trial_build(), context(), install)) + "\n";
        auto build = request_update_as(RunningBuild {}, context(), build_of("feature/x"));
        lines += (build.ok() ? build.value().find("action")->as_string() : build.error().message) + "\n";
        return lines;
    });
    EXPECT_EQ(said,
        "installing\nerror: an update is already under way\nerror: an update is already under way\nbuilding\n");
    // The work folder stays for the updater; the record is written.
    EXPECT_EQ(work_folders().size(), 1u);
    auto record = read_update_record(config() + "/update.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, UpdateStatus::Installing);
    auto args = testing::wait_for_file(path("updater-args"));
    EXPECT_TRUE(args.starts_with("apply-update\n")) << args;
    EXPECT_NE(args.find(temp() + "/" + work_folders()[0] + "/download/Tarnwick-Ossel-windows-x64-setup.exe\n"),
        std::string::npos)
        << args;
}

}
}

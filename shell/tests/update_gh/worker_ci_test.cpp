/*
 * Runs update_app_worker for the CI source against runs, an artifact and a branch comparison that
 * each test registers through github(). The fixture builds one artifact whose windows.json agrees
 * with its installer, and work() supplies a fixed running build from 2020, so a recent run counts
 * as newer. The two check tests read the JSON answer the worker fills in. The install test follows
 * the hand-over instead: the arguments the updater was started with, the record left in the config
 * folder and the exit of the app. Runs and artifacts have to be registered before work() is
 * called.
 */
#include "../support/update_fakes.h"
#include "gh_fixture.h"
#include "update/update_record.h"
#include "update/update_worker.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace tarnwick::update {
namespace {

using namespace std::chrono_literals;
using testing::ArtifactFiles;
using testing::RealGh;

std::string const installer_bytes = "stand-in installer taking /S /UPDATE\n";

// Times are counted back from now, so a run keeps its age whenever the suite runs. Each call reads
// the clock again; a test that needs the same text in its expected answer has to keep the first
// result.
std::string recent(std::uint64_t seconds_ago)
{
    return format_utc_seconds(unix_now_seconds() - seconds_ago);
}

class CiWorker : public RealGh {
protected:
    void SetUp() override
    {
        RealGh::SetUp();
        // A return or skip inside RealGh::SetUp ends only that function, so its result must be
        // asked for here before more is built on it.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_config = folder("cfg");
        m_tools = folder("tools");
        // The bytes go to a file because sha256_of_file hashes a path. Hash and size in
        // windows.json both come from installer_bytes, so changing that string keeps the artifact
        // consistent.
        testing::write_whole(m_tools + "/digest", installer_bytes);
        m_artifact = {
            { "platforms/windows.json",
                R"({"asset": "Tarnwick-Ossel-windows-x64-setup.exe", "sha256": ")"
                    + sha256_of_file(m_tools + "/digest").value() + R"(", "size": )"
                    + std::to_string(installer_bytes.size()) + "}" },
            { "download/Tarnwick-Ossel-windows-x64-setup.exe", installer_bytes },
        };
    }

    UpdateContext context()
    {
        UpdateContext made;
        made.config_folder = m_config;
        made.app = m_app;
        std::string executable = testing::stand_in_executable(m_tools);
        // The path is captured by value because the worker calls this after context() has returned
        // and its local string is gone.
        made.executable_path = [executable]() -> platform::OsResult<std::string> { return executable; };
        return made;
    }

    // The worker writes its report into answer; the returned outcome says only whether it finished
    // or handed over. work_folder is where the download lands, so a test that checks the
    // installer's path must keep it.
    UpdateResult<WorkerOutcome> work(UpdateRequest const& request, json::Value& answer, std::string const& work_folder)
    {
        RunningBuild running;
        running.commit = "0000000aaaa";
        running.branch = "master";
        running.built_at = "2020-01-01T00:00:00Z";
        return update_app_worker(request, UpdateSource::Ci, running, context(), answer, work_folder);
    }

    std::string m_config;
    std::string m_tools;
    ArtifactFiles m_artifact;
    std::shared_ptr<testing::RecordingApp> m_app = std::make_shared<testing::RecordingApp>();
};

// The newer run 41 has not finished, so run 40 is the build on offer, and 41 is reported beside it
// under inProgress.
TEST_F(CiWorker, CheckByBranchReportsTheRunStillGoing)
{
    std::string const started = recent(600);
    std::string const built = recent(7200);
    github().add_run({ 41, "sha-new", "master", "in_progress", "", started });
    // Run 40 alone gets an artifact, as it is the one run here that has completed.
    github().add_run({ 40, "c0ffee0123", "master", "completed", "success", built });
    github().set_artifact(40, m_artifact);
    github().set_comparison(R"({"ahead_by": 2, "files": [{"filename": "websites/tarnwick-ossel/a"}]})");
    UpdateRequest request;
    request.check_only = true;
    auto answer = json::Value::object();
    auto outcome = work(request, answer, folder("work"));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value(), WorkerOutcome::Finished);
    auto const url_41 = "https://github.com/tarnwick/ossel/actions/runs/41";
    EXPECT_EQ(json::write(*answer.find("inProgress")),
        R"({"commit":"sha-new","run":41,"startedAt":")" + started + R"(","url":")" + url_41 + R"("})");
    EXPECT_EQ(json::write(*answer.find("newerOnBranch")),
        R"({"appFileCount":1,"appFiles":["websites/tarnwick-ossel/a"],"commits":2})");
    // The message shortens the commit to seven characters, c0ffee0123 to c0ffee0, while inProgress
    // keeps the whole value.
    EXPECT_EQ(answer.find("message")->as_string(),
        "The master build of c0ffee0, built " + built
            + " is newer than the one running; call update_app without check_only to install it. A newer build started "
              "at "
            + started + " is still running: " + url_41 + ".");
    EXPECT_EQ(answer.find("action")->as_string(), "checked");
}

TEST_F(CiWorker, CheckByBranchNamesChangedAppFiles)
{
    github().add_run({ 40, "c0ffee0123", "feature/x", "completed", "success", recent(7200) });
    github().set_artifact(40, m_artifact);
    // Of these four files README is not an app file, which leaves the 3 named in the message; the
    // 5 commits do not enter into that count.
    github().set_comparison(
        R"({"ahead_by": 5, "files": [{"filename": "websites/tarnwick-ossel/a"}, {"filename": "README"}, {"filename": ".github/actions/tarnwick-ossel-app-tools/x"}, {"filename": "websites/tarnwick-ossel/b"}]})");
    UpdateRequest request;
    request.check_only = true;
    request.branch = "feature/x";
    auto answer = json::Value::object();
    auto outcome = work(request, answer, folder("work"));
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    // With no run still going the key is left out altogether, not written as null.
    EXPECT_FALSE(answer.find("inProgress"));
    EXPECT_TRUE(answer.find("message")->as_string().ends_with(
        "to install it. feature/x has 3 changed app files since this build; pass build: true to build them."))
        << answer.find("message")->as_string();
}

// The request names a run and no branch; the branch "trial" in the record and the message comes
// from the run itself.
TEST_F(CiWorker, InstallByRunIdHandsOver)
{
    github().add_run({ 40, "c0ffee0123", "trial", "completed", "success", recent(7200) });
    github().set_artifact(40, m_artifact);
    UpdateRequest request;
    request.run_id = 40;
    auto const work_folder = folder("work");
    auto answer = json::Value::object();
    auto outcome = work(request, answer, work_folder);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value(), WorkerOutcome::HandedOver);
    auto const installer = work_folder + "/download/Tarnwick-Ossel-windows-x64-setup.exe";
    auto const record_path = m_config + "/update.json";
    // The updater is a process of its own and writes its arguments in its own time, hence the
    // wait. They are the subcommand, the process to wait on, the installer, the app's executable
    // and the record, one to a line. The process id is the test's own, since the worker runs
    // inside it.
    EXPECT_EQ(testing::wait_for_file(m_tools + "/updater-args"),
        "apply-update\n" + std::to_string(::getpid()) + "\n" + installer + "\n" + m_tools + "/tarnwick-ossel\n"
            + record_path + "\n");
    auto record = read_update_record(record_path);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->to.source, UpdateSource::Ci);
    EXPECT_EQ(record->to.commit, "c0ffee0123");
    EXPECT_EQ(record->to.run, 40u);
    EXPECT_EQ(record->to.branch, "trial");
    EXPECT_TRUE(answer.find("message")->as_string().starts_with("Installing the trial build of c0ffee0, built "));
    // After the hand-over the app must be told to exit with code 0; the wait gives up after 20
    // seconds.
    EXPECT_EQ(m_app->wait_for_exit(20s), 0);
    testing::expect_python_reads({ record_path });
}

}
}

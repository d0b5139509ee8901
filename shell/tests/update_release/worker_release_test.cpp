#include "../support/update_fakes.h"
#include "release_fixture.h"
#include "update/update_record.h"
#include "update/update_worker.h"
#include "update/verify_installer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace tarnwick::update {
namespace {

using namespace std::chrono_literals;
using testing::read_whole;
using testing::ReleaseService;
using testing::write_whole;

// 50000 filler bytes and 18 more make 50018, the size quoted in the expected messages below.
// Changing the text means changing those numbers.
std::string const installer_bytes = std::string(50000, 'i') + "stand-in installer";
constexpr char const* installer_file = "Tarnwick-Ossel-windows-x64-setup.exe";

RunningBuild running_of(std::optional<std::string> commit, std::optional<std::string> built_at)
{
    RunningBuild running;
    running.commit = std::move(commit);
    running.branch = "release";
    running.built_at = std::move(built_at);
    return running;
}

class ReleaseWorker : public ReleaseService {
protected:
    void SetUp() override
    {
        ReleaseService::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so control
        // comes back here. Going on would use a server and folders that may not have been made.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_config = folder("cfg");
        write_whole(m_config + "/settings.json", "{}");
        m_work = folder("work");
        // Kept apart from the work folder, so the tests can require that one to be empty after a
        // run that installs nothing.
        m_tools = folder("tools");
        publish("bbbbbbb1234", "2026-02-01T00:00:00Z", installer_bytes);
    }

    // Publishes a release whose record says `recorded` and whose installer
    // file holds `served`.
    void publish(std::string const& commit, std::string const& built_at, std::string const& served,
        std::optional<std::string> recorded = std::nullopt)
    {
        // Size and hash describe these bytes, while the served file may hold others. Giving both
        // values is how a test publishes a download that does not match its record.
        std::string const bytes = recorded.value_or(served);
        // The bytes go through a file because the hash function takes a path. The failing-download
        // test hashes this file again to learn the hash that was recorded.
        write_whole(m_tools + "/digest", bytes);
        auto digest = sha256_of_file(m_tools + "/digest").value();
        write_whole(site("releases/latest.json"),
            R"({"commit": ")" + commit + R"(", "publishedAt": ")" + built_at
                + R"(", "version": "0.3.0", "platforms": {"windows": {"asset": ")" + installer_file
                + R"(", "sha256": ")" + digest + R"(", "size": )" + std::to_string(bytes.size()) + "}}}");
        write_whole(site(std::string("releases/") + installer_file), served);
    }

    // The base path goes in front of /releases/, so "/slow" or "/missing" sends the manifest and
    // the installer requests to another location of the server.
    UpdateContext context(std::string const& base_path = "")
    {
        UpdateContext made;
        made.service_base_url = url(base_path);
        made.config_folder = m_config;
        made.app = m_app;
        made.make_http_agent = trusting();
        std::string executable = testing::stand_in_executable(m_tools);
        // The path is captured by value, since the callback is used after this method has
        // returned.
        made.executable_path = [executable]() -> platform::OsResult<std::string> { return executable; };
        return made;
    }

    UpdateResult<WorkerOutcome> work(UpdateRequest const& request, RunningBuild const& running, UpdateContext made,
        json::Value& answer)
    {
        // The answer is filled in through the reference, apart from the returned outcome, so a
        // test can inspect both.
        return update_app_worker(request, UpdateSource::Release, running, std::move(made), answer, m_work);
    }

    std::string m_config;
    std::string m_work;
    std::string m_tools;
    std::shared_ptr<testing::RecordingApp> m_app = std::make_shared<testing::RecordingApp>();
};

UpdateRequest asking(bool check_only, bool force)
{
    UpdateRequest request;
    request.check_only = check_only;
    request.force = force;
    return request;
}

std::string keys_of(json::Value const& object)
{
    std::string keys;
    // Sorted first, so the expected key lists do not depend on the order in which the worker added
    // the members.
    auto const sorted = object.canonical();
    for (auto const& member : sorted.as_object())
        keys += (keys.empty() ? "" : ",") + member.key;
    return keys;
}

TEST_F(ReleaseWorker, ChecksAnswerWithoutInstalling)
{
    // Messages show the first seven characters of the commit: bbbbbbb1234 appears as bbbbbbb. The
    // comparison with the running build still uses the whole commit.
    std::string const available = "The release of bbbbbbb, built 2026-02-01T00:00:00Z";
    struct Case {
        std::string_view name;
        RunningBuild running;
        UpdateRequest request;
        std::string action;
        std::string verdict;
        std::string message;
    };
    // An equal commit decides first: the same build is "running" although its time is the earlier
    // one. Otherwise the build times are compared as text, so "2026-02-01T00:00:00Z" counts as
    // older than the same text with a plus after it. Equal times with different commits, or a
    // running build without a time, give "newer". The action is "checked" whenever check_only is
    // set, even along with force, and "none" when there was simply nothing to install.
    Case const cases[] = {
        { "newer", running_of("aaa", "2026-01-01T00:00:00Z"), asking(true, false), "checked", "newer",
            available + " is newer than the one running; call update_app without check_only to install it." },
        { "newer, check and force", running_of("aaa", "2026-01-01T00:00:00Z"), asking(true, true), "checked", "newer",
            available + " is newer than the one running; call update_app without check_only to install it." },
        { "the same build", running_of("bbbbbbb1234", "2026-01-01T00:00:00Z"), asking(false, false), "none", "running",
            available + " is the one running; nothing to install." },
        { "an older build", running_of("aaa", "2026-03-01T00:00:00Z"), asking(false, false), "none", "older",
            available + " is older than the one running (2026-03-01T00:00:00Z); pass force to install it anyway." },
        { "built at a prefix of the running time", running_of("aaa", "2026-02-01T00:00:00Z+"), asking(false, false),
            "none", "older",
            available + " is older than the one running (2026-02-01T00:00:00Z+); pass force to install it anyway." },
        { "same time, other commit", running_of("aaa", "2026-02-01T00:00:00Z"), asking(true, false), "checked", "newer",
            available + " is newer than the one running; call update_app without check_only to install it." },
        { "a development build", running_of(std::nullopt, std::nullopt), asking(true, false), "checked", "newer",
            available + " is newer than the one running; call update_app without check_only to install it." },
        { "commit compared whole", running_of("bbbbbbb", "2026-01-01T00:00:00Z"), asking(true, false), "checked",
            "newer", available + " is newer than the one running; call update_app without check_only to install it." },
    };
    for (auto const& c : cases) {
        auto answer = json::Value::object();
        auto outcome = work(c.request, c.running, context(), answer);
        ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.error().message;
        EXPECT_EQ(outcome.value(), WorkerOutcome::Finished) << c.name;
        EXPECT_EQ(answer.find("action")->as_string(), c.action) << c.name;
        EXPECT_EQ(answer.find("verdict")->as_string(), c.verdict) << c.name;
        EXPECT_EQ(answer.find("message")->as_string(), c.message) << c.name;
        // There is no backup key, since a run that does not install makes no backup.
        EXPECT_EQ(keys_of(answer), "action,available,message,verdict") << c.name;
        EXPECT_EQ(json::write(*answer.find("available")),
            R"({"branch":"release","builtAt":"2026-02-01T00:00:00Z","commit":"bbbbbbb1234","run":null,"source":"release","url":")"
                + url("/releases/latest.json") + R"(","version":"0.3.0"})")
            << c.name;
    }
    // None of the cases may leave a trace: no download, no record and no request to exit. A wait
    // of zero seconds only looks at what has been asked so far.
    EXPECT_TRUE(std::filesystem::is_empty(m_work));
    EXPECT_FALSE(std::filesystem::exists(m_config + "/update.json"));
    EXPECT_FALSE(m_app->wait_for_exit(0s));
}

TEST_F(ReleaseWorker, DevelopmentBuildNeverInstalls)
{
    // Force overrides the verdict but not this refusal. The same kind of build may still check, as
    // the table above shows, because only installing needs an installed app.
    for (bool force : { false, true }) {
        auto answer = json::Value::object();
        auto outcome = work(asking(false, force), running_of(std::nullopt, std::nullopt), context(), answer);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message,
            "This is a development build, not an installed one, so it cannot update itself. Install the app first.");
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_work));
}

TEST_F(ReleaseWorker, InstallsAndHandsOver)
{
    // A listening socket of the application must not reach the updater copy.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Descriptor 58 is far from the low numbers a child normally has, so a leak would stand out in
    // the list read below. dup2 also leaves the copy without close-on-exec, so it would pass into
    // a started program unless the worker prevents that.
    ASSERT_EQ(::dup2(listener, 58), 58);
    ::close(listener);
    auto answer = json::Value::object();
    // Taken before the work begins, so the delay measured at the end includes the download and can
    // serve only as a lower bound.
    auto const started = std::chrono::steady_clock::now();
    auto outcome = work(asking(false, false), running_of("aaa", "2026-01-01T00:00:00Z"), context(), answer);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value(), WorkerOutcome::HandedOver);

    auto const installer = m_work + "/" + installer_file;
    auto const record_path = m_config + "/update.json";
    EXPECT_EQ(read_whole(installer), installer_bytes);
    // The updater runs as a separate process, so its argument file may appear only after the
    // worker has returned. The order of the lines is the updater's calling convention: command,
    // process id of the app, installer, program to open again, record.
    EXPECT_EQ(testing::wait_for_file(m_work + "/../tools/updater-args"),
        "apply-update\n" + std::to_string(::getpid()) + "\n" + installer + "\n" + m_tools + "/tarnwick-ossel\n"
            + record_path + "\n");
    ::close(58);
    // The program started is a byte-for-byte copy in the work folder; the original's path is only
    // passed to it as an argument.
    EXPECT_EQ(read_whole(m_work + "/tarnwick-ossel-update.exe"), read_whole(m_tools + "/tarnwick-ossel"));
    // ls itself holds 3 for the folder it reads.
    EXPECT_EQ(read_whole(m_tools + "/updater-fds"), "0\n1\n2\n3\n");
    // In a session of its own the updater is not reached by signals sent to the app's process
    // group or terminal, so it can outlive the app.
    EXPECT_EQ(read_whole(m_tools + "/updater-session"), "own\n");

    auto record = read_update_record(record_path);
    ASSERT_TRUE(record);
    // The worker leaves the record as installing, with no exit code, error or finish time. Its
    // result is decided later, by settlement.
    EXPECT_EQ(record->status, UpdateStatus::Installing);
    EXPECT_EQ(record->from, running_of("aaa", "2026-01-01T00:00:00Z"));
    EXPECT_EQ(record->to.commit, "bbbbbbb1234");
    EXPECT_FALSE(record->installer_exit || record->error || record->finished_at);
    // The backup is a folder that holds the configuration as it was before the update, and the
    // record keeps its path.
    EXPECT_EQ(read_whole(record->backup + "/settings.json"), "{}");
    testing::expect_python_reads({ record_path });

    EXPECT_EQ(keys_of(answer), "action,available,backup,message,verdict");
    EXPECT_EQ(answer.find("action")->as_string(), "installing");
    EXPECT_EQ(answer.find("backup")->as_string(), record->backup);
    EXPECT_EQ(answer.find("message")->as_string(),
        "Installing the release of bbbbbbb, built 2026-02-01T00:00:00Z. The app closes in a moment, installs it and "
        "opens "
        "again within a minute; its settings were backed up to "
            + record->backup
            + ". Your connection to the app drops meanwhile: reconnect to the tarnwick-ossel server, then call "
              "update_app "
              "with check_only to confirm (lastUpdate).");

    // Two seconds later the hand-over asks the event loop to end with 0.
    EXPECT_EQ(m_app->wait_for_exit(20s), 0);
    // The 20 seconds above are just a ceiling for the wait. This lower bound shows that the exit
    // is delayed, which leaves time for the answer to reach the caller before the app closes.
    EXPECT_GE(*m_app->asked_at() - started, 1900ms);
}

TEST_F(ReleaseWorker, ForceInstallsTheSameBuild)
{
    auto answer = json::Value::object();
    auto outcome = work(asking(false, true), running_of("bbbbbbb1234", "2026-01-01T00:00:00Z"), context(), answer);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome.value(), WorkerOutcome::HandedOver);
    // The verdict still says that this build is the one running; force changes what is done about
    // it and not how it is judged.
    EXPECT_EQ(answer.find("verdict")->as_string(), "running");
    EXPECT_EQ(m_app->wait_for_exit(20s), 0);
}

TEST_F(ReleaseWorker, WithoutAThreadTheExitIsAskedAtOnce)
{
    auto made = context();
    // Returns false without running the function it was given, as when no thread can be started.
    // The worker must then ask for the exit itself, or the updater would wait for an app that
    // never closes.
    made.start_thread = [](std::function<void()>) { return false; };
    auto answer = json::Value::object();
    auto outcome = work(asking(false, false), running_of("aaa", "2026-01-01T00:00:00Z"), std::move(made), answer);
    ASSERT_TRUE(outcome.ok());
    // Asked before the worker answered.
    EXPECT_EQ(m_app->wait_for_exit(0s), 0);
}

TEST_F(ReleaseWorker, DownloadsThatFail)
{
    auto const address = url(std::string("/releases/") + installer_file);
    // left_on_disk is the size of the file expected in the work folder after the failure, or empty
    // if none may be there. Two rows leave the message blank because the loop has to build it.
    struct Case {
        std::string_view name;
        std::string served;
        std::optional<std::string> recorded;
        std::string base;
        std::string message;
        std::optional<std::size_t> left_on_disk;
    };
    std::string const longer = installer_bytes + "x";
    std::string const shorter = installer_bytes.substr(1);
    std::string changed = installer_bytes;
    changed[100] = 'j';
    // The first row serves 50019 bytes against a recorded 50018: reading stops at the recorded
    // size, so exactly 50018 bytes stay on disk. The second ends one byte early and is caught by
    // its size. The third has the right size, so only the hash can tell it apart.
    Case const cases[] = {
        { "one byte longer than recorded", longer, installer_bytes, "",
            "the download of " + address + " broke off: the answer is longer than 50018 bytes",
            installer_bytes.size() },
        { "one byte shorter than recorded", shorter, installer_bytes, "",
            "the downloaded installer is 50017 bytes, but its build made one of 50018 bytes", shorter.size() },
        { "one byte changed", changed, installer_bytes, "", "", installer_bytes.size() },
        { "no installer there", "", installer_bytes, "/missing", "", std::nullopt },
    };
    for (auto const& c : cases) {
        publish("bbbbbbb1234", "2026-02-01T00:00:00Z", c.served, c.recorded);
        std::string base = c.base;
        // Only the manifest is copied below /missing, so the lookup succeeds and the 404 comes
        // from the installer request.
        if (base == "/missing") {
            std::filesystem::create_directories(site("missing/releases"));
            std::filesystem::copy_file(site("releases/latest.json"), site("missing/releases/latest.json"),
                std::filesystem::copy_options::overwrite_existing);
        }
        // Without a fresh work folder, a file left by the previous row would satisfy or spoil the
        // check of what is on disk.
        std::filesystem::remove_all(m_work);
        std::filesystem::create_directories(m_work);
        auto answer = json::Value::object();
        auto outcome = work(asking(false, false), running_of("aaa", "2026-01-01T00:00:00Z"), context(base), answer);
        ASSERT_FALSE(outcome.ok()) << c.name;
        std::string expected = c.message;
        // Both hashes are worked out here: one from the rejected file, which the worker leaves in
        // place, the other from the bytes that publish() recorded.
        if (c.name == "one byte changed")
            expected = "the downloaded installer's SHA-256 is " + sha256_of_file(m_work + "/" + installer_file).value()
                + ", not the " + sha256_of_file(m_tools + "/digest").value() + " its build recorded";
        if (c.name == "no installer there")
            expected = url("/missing/releases/") + installer_file + " answered 404";
        EXPECT_EQ(outcome.error().message, expected) << c.name;
        auto const installer = m_work + "/" + installer_file;
        EXPECT_EQ(std::filesystem::exists(installer), c.left_on_disk.has_value()) << c.name;
        if (c.left_on_disk) {
            EXPECT_EQ(std::filesystem::file_size(installer), *c.left_on_disk) << c.name;
        }
        // A download that fails must not leave a record, or the next start would have an update to
        // settle that never began.
        EXPECT_FALSE(std::filesystem::exists(m_config + "/update.json")) << c.name;
    }
}

TEST_F(ReleaseWorker, SlowDownloadRunsIntoTheOverallTimeOut)
{
    publish("bbbbbbb1234", "2026-02-01T00:00:00Z", installer_bytes);
    auto made = context("/slow");
    // The manifest is short enough to arrive within 3 seconds even at 4096 bytes a second, but the
    // 50018 bytes of the installer would need about twelve. The time-out therefore falls in the
    // download and not in the lookup.
    made.make_http_agent = trusting(3);
    auto answer = json::Value::object();
    auto outcome = work(asking(false, false), running_of("aaa", "2026-01-01T00:00:00Z"), std::move(made), answer);
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error().message.starts_with(
        "the download of " + url("/slow/releases/") + installer_file + " broke off: Operation timed out"))
        << outcome.error().message;
}

TEST_F(ReleaseWorker, HandOverSteps)
{
    auto const record_path = m_config + "/update.json";
    // Each call repeats the whole update with a new answer but the same folders. The contexts
    // below fail at later and later steps: finding the executable, copying it, writing the record,
    // starting the copy.
    auto run_with = [&](UpdateContext made) {
        auto answer = json::Value::object();
        return work(asking(false, false), running_of("aaa", "2026-01-01T00:00:00Z"), std::move(made), answer);
    };

    auto no_path = context();
    no_path.executable_path = []() -> platform::OsResult<std::string> { return platform::OsError { ENOENT }; };
    EXPECT_EQ(run_with(std::move(no_path)).error().message, "No such file or directory (os error 2)");

    auto missing = context();
    missing.executable_path = [this]() -> platform::OsResult<std::string> { return m_tools + "/nothing"; };
    EXPECT_EQ(run_with(std::move(missing)).error().message,
        "cannot copy the updater: No such file or directory (os error 2)");
    // Neither failure so far came after the record was written, so there must be none yet.
    EXPECT_FALSE(std::filesystem::exists(record_path));

    // The folder blocks the partial file that the record is written through. It is removed again
    // afterwards, since the next case needs the record to be written.
    std::filesystem::create_directory(m_config + "/update.json.partial");
    EXPECT_EQ(run_with(context()).error().message, "cannot write " + record_path + ": Is a directory (os error 21)");
    std::filesystem::remove(m_config + "/update.json.partial");

    // A copy that cannot be run: the record says so, and so does the answer.
    auto unrunnable = context();
    // Plain data without an execute bit can be copied but not started, so the run gets past the
    // record and fails at the last step with EACCES, number 13.
    write_whole(m_tools + "/not-a-program", "data");
    ::chmod((m_tools + "/not-a-program").c_str(), 0644);
    unrunnable.executable_path = [this]() -> platform::OsResult<std::string> { return m_tools + "/not-a-program"; };
    EXPECT_EQ(run_with(std::move(unrunnable)).error().message,
        "cannot start the updater: Permission denied (os error 13)");
    auto record = read_update_record(record_path);
    ASSERT_TRUE(record);
    // By now the record was on disk as installing, so the worker has to mark it failed itself; no
    // updater will run to report anything.
    EXPECT_EQ(record->status, UpdateStatus::Failed);
    EXPECT_EQ(record->error, "the updater did not start: Permission denied (os error 13)");
    EXPECT_TRUE(record->finished_at);
    // With no updater started, the app must stay open, so no exit may have been asked for.
    EXPECT_FALSE(m_app->wait_for_exit(0s));
    testing::expect_python_reads({ record_path });
}

}
}

// The whole road of a self-update on the real program, under a display:
// an agent (the official MCP SDK client through the app's own relay) asks
// update_app for the newest CI build; Debian's gh finds it on a fake GitHub
// API and downloads its artifact; the app proves the stand-in installer,
// writes update.json "installing", starts its updater copy and ends about
// two seconds later; the updater waits for it, runs the installer (which
// puts the next build in place), starts the app again, and the new app
// settles the record, which the agent, reconnected, reads under lastUpdate.
#include "../../support/fake_github.h"
#include "../../support/update_support.h"
#include "update/update_record.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"
#include "json/json.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::update {
namespace {

using namespace std::chrono_literals;
using testing::read_whole;
using testing::write_whole;

std::string const old_build = TARNWICK_ROAD_OLD_BUILD;
std::string const new_build = TARNWICK_ROAD_NEW_BUILD;
std::string const new_commit = TARNWICK_ROAD_NEW_COMMIT;
std::string const installer_name = "Tarnwick-Ossel-windows-x64-setup.exe";
std::string const client_script = std::string(TARNWICK_SOURCE_DIR) + "/shell/tests/e2e/update_road/update_client.mjs";
std::string const sdk = std::string(TARNWICK_SOURCE_DIR) + "/mcp/tests/sdk_peer/node_modules/@modelcontextprotocol/sdk";

template<typename Predicate>
bool within(std::chrono::milliseconds limit, Predicate predicate)
{
    auto const until = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// The ids of the processes running `path` (not one whose file was replaced).
std::vector<pid_t> running(std::string const& path)
{
    std::vector<pid_t> found;
    std::error_code ignored;
    for (auto const& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::string const name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        auto const target = std::filesystem::read_symlink(entry.path() / "exe", ignored);
        if (!ignored && target == path)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

std::optional<std::string> record_status(std::string const& path)
{
    auto record = read_update_record(path);
    if (!record)
        return std::nullopt;
    return std::string(status_name(record->status));
}

enum class Installer {
    // Puts the next build in place and ends with 0.
    Replaces,
    // Changes nothing and ends with 3.
    Fails,
};

class UpdateRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARNWICK_REQUIRE_PEER(testing::program_exists(testing::gh_program), "Debian's gh");
        TARNWICK_REQUIRE_PEER(std::getenv("DISPLAY"), "an X display (run under scripts/with-display.sh)");
        TARNWICK_REQUIRE_PEER(std::filesystem::exists(sdk), "the MCP SDK (npm ci in mcp/tests/sdk_peer)");
        m_github = std::make_unique<testing::FakeGitHub>(m_folder.folder("github"));
        ASSERT_TRUE(m_github->ok());
        for (auto const& [name, value] : m_github->gh_environment())
            set(name, value);
        m_app = m_folder.folder("app") + "/tarnwick-ossel";
        m_config = m_folder / "config";
        m_temp = m_folder.folder("tmp");
        set("TARNWICK_OSSEL_CONFIG_DIR", m_config);
        set("TMPDIR", m_temp);
        set("XDG_DATA_HOME", m_folder.folder("data"));
        set("XDG_CACHE_HOME", m_folder.folder("cache"));
        set("NO_AT_BRIDGE", "1");
        std::filesystem::copy_file(old_build, m_app);
        // An older build is installed and a newer one waits on GitHub.
        m_github->set_comparison(R"({"ahead_by": 0, "files": []})");
    }

    void TearDown() override
    {
        // The app the updater started is no child of this test.
        for (pid_t pid : running(m_app))
            ::kill(pid, SIGKILL);
    }

    void set(std::string const& name, std::string const& value)
    {
        m_environment.push_back(std::make_unique<testing::ScopedEnvironment>(name, value));
    }

    // The CI run of the next build, its artifact holding the stand-in
    // installer and the build record that proves it.
    void publish(Installer kind)
    {
        std::string const marker = m_folder / "installer-runs";
        std::string body = "[ $# -eq 2 ] && [ \"$1\" = /S ] && [ \"$2\" = /UPDATE ] || exit 64\n"
                           "date +%s.%N >> '"
            + marker + "'\n";
        if (kind == Installer::Replaces)
            body += "cp '" + new_build + "' '" + m_app + ".new' && chmod 755 '" + m_app + ".new' && mv '" + m_app + ".new' '" + m_app
                + "' || exit 1\nexit 0\n";
        else
            body += "exit 3\n";
        std::string const installer = "#!/bin/sh\n" + body;
        std::string const digest_of = m_folder / "installer";
        write_whole(digest_of, installer);
        m_github->add_run({ 40, new_commit, "master", "completed", "success", format_utc_seconds(unix_now_seconds() - 600) });
        m_github->set_artifact(40,
            {
                { "platforms/windows.json",
                    R"({"asset": ")" + installer_name + R"(", "sha256": ")" + sha256_of_file(digest_of).value() + R"(", "size": )"
                        + std::to_string(installer.size()) + "}" },
                { "download/" + installer_name, installer },
            });
    }

    // The installed app, started as a person starts it.
    void start_app()
    {
        auto started = platform::Process::spawn(m_app, {}, { platform::StreamMode::Null, platform::StreamMode::Null, platform::StreamMode::Null });
        ASSERT_TRUE(started.ok());
        m_first.emplace(std::move(started.value()));
        ASSERT_TRUE(within(20s, [&] { return std::filesystem::exists(m_config + "/mcp.json"); })) << "the app's endpoint did not start";
    }

    // One update_app call of a newly connected agent.
    json::Value update_app(std::string const& arguments)
    {
        set("RELAY_PROGRAM", m_app);
        set("CONFIG_DIR", m_config);
        auto ran = testing::run_program("/usr/bin/env", { "node", client_script, arguments });
        auto report = json::parse(ran.out);
        EXPECT_TRUE(report.ok()) << ran.out << ran.err;
        if (!report.ok())
            return {};
        EXPECT_FALSE(report.value().find("error")) << ran.out;
        return std::move(report.value());
    }

    static std::string text_at(json::Value const& value, std::initializer_list<char const*> keys)
    {
        json::Value const* at = &value;
        for (char const* key : keys) {
            at = at ? at->find(key) : nullptr;
        }
        return at && at->is_string() ? at->as_string() : std::string("(none)");
    }

    // Asks for the update and follows the hand-over to the app's new start.
    json::Value install()
    {
        auto const answer = update_app("{}");
        EXPECT_EQ(text_at(answer, { "structured", "action" }), "installing") << json::write(answer);
        EXPECT_EQ(record_status(m_config + "/update.json"), "installing");
        return answer;
    }

    // The old app's own end, seen without reaping it: the updater must
    // see it end while it is still a zombie.
    bool old_app_ended() const
    {
        std::string const stat_file = "/proc/" + std::to_string(m_first->id()) + "/stat";
        if (!std::filesystem::exists(stat_file))
            return true;
        std::string const stat = read_whole(stat_file);
        auto const close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
    }

    // The restarted app's endpoint, once it has settled the record.
    void wait_for_new_start()
    {
        ASSERT_TRUE(within(20s, [&] { return old_app_ended(); })) << "the app did not end after the hand-over";
        ASSERT_TRUE(within(60s, [&] {
            auto status = record_status(m_config + "/update.json");
            return status && *status != "installing" && std::filesystem::exists(m_config + "/mcp.json") && !running(m_app).empty();
        })) << "the app did not start again and settle the record: " << read_whole(m_config + "/update.json");
        auto ended = m_first->wait();
        ASSERT_TRUE(ended.ok());
        EXPECT_EQ(ended.value(), (platform::ExitStatus { 0, 0 }));
    }

    // Ends the restarted app the way a session's end does; its exit work
    // removes mcp.json.
    void stop_new_app()
    {
        auto pids = running(m_app);
        ASSERT_EQ(pids.size(), 1u);
        ::kill(pids.front(), SIGTERM);
        EXPECT_TRUE(within(10s, [&] { return running(m_app).empty(); }));
        EXPECT_FALSE(std::filesystem::exists(m_config + "/mcp.json"));
    }

    testing::TempFolder m_folder;
    std::unique_ptr<testing::FakeGitHub> m_github;
    std::vector<std::unique_ptr<testing::ScopedEnvironment>> m_environment;
    std::string m_app;
    std::string m_config;
    std::string m_temp;
    std::optional<platform::Process> m_first;
};

TEST_F(UpdateRoad, TheNextBuildIsInstalledAndTheNewAppSettlesInstalled)
{
    publish(Installer::Replaces);
    start_app();
    auto const answer = install();
    EXPECT_EQ(text_at(answer, { "structured", "verdict" }), "newer");
    EXPECT_TRUE(text_at(answer, { "structured", "message" }).starts_with("Installing the master build of " + new_commit.substr(0, 7)))
        << text_at(answer, { "structured", "message" });
    auto const backup = text_at(answer, { "structured", "backup" });
    EXPECT_TRUE(std::filesystem::is_directory(backup)) << backup;
    auto const asked = std::chrono::steady_clock::now();
    wait_for_new_start();

    // The updater ran the installer once, with the two arguments, well
    // before its minute of waiting: it saw the app end while this test
    // had not reaped it yet.
    auto const runs = read_whole(m_folder / "installer-runs");
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 1) << runs;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 45s);
    EXPECT_EQ(read_whole(m_app), read_whole(new_build));

    auto record = read_update_record(m_config + "/update.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(std::string(status_name(record->status)), "installed");
    EXPECT_EQ(record->installer_exit, 0);
    EXPECT_FALSE(record->error);
    EXPECT_TRUE(record->finished_at);

    auto const confirmed = update_app(R"({"check_only": true})");
    EXPECT_EQ(text_at(confirmed, { "structured", "lastUpdate", "status" }), "installed") << json::write(confirmed);
    EXPECT_EQ(text_at(confirmed, { "structured", "lastUpdate", "to", "commit" }), new_commit);
    EXPECT_EQ(text_at(confirmed, { "structured", "running", "commit" }), new_commit);
    EXPECT_EQ(text_at(confirmed, { "structured", "verdict" }), "running");
    EXPECT_EQ(text_at(confirmed, { "structured", "action" }), "checked");
    testing::expect_python_reads({ m_config + "/update.json" });
    stop_new_app();
}

TEST_F(UpdateRoad, AFailingInstallerLeavesTheOldAppWhichSettlesFailed)
{
    publish(Installer::Fails);
    start_app();
    install();
    wait_for_new_start();
    EXPECT_EQ(read_whole(m_app), read_whole(old_build));
    auto const confirmed = update_app(R"({"check_only": true})");
    EXPECT_EQ(text_at(confirmed, { "structured", "lastUpdate", "status" }), "failed") << json::write(confirmed);
    EXPECT_EQ(text_at(confirmed, { "structured", "lastUpdate", "error" }), "the installer stopped with exit code 3");
    EXPECT_EQ(text_at(confirmed, { "structured", "running", "commit" }), text_at(confirmed, { "structured", "lastUpdate", "from", "commit" }));
    stop_new_app();
}

TEST_F(UpdateRoad, AMissingInstallerIsRecordedAndTheAppStillOpensAgain)
{
    publish(Installer::Replaces);
    start_app();
    install();
    // The installer goes before the updater, which waits for the app, runs it.
    std::vector<std::filesystem::path> installers;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(m_temp)) {
        if (entry.path().filename() == installer_name)
            installers.push_back(entry.path());
    }
    ASSERT_EQ(installers.size(), 1u);
    std::filesystem::remove(installers.front());
    wait_for_new_start();
    EXPECT_EQ(read_whole(m_app), read_whole(old_build));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "installer-runs"));
    auto const confirmed = update_app(R"({"check_only": true})");
    EXPECT_EQ(text_at(confirmed, { "structured", "lastUpdate", "status" }), "failed") << json::write(confirmed);
    EXPECT_TRUE(text_at(confirmed, { "structured", "lastUpdate", "error" }).starts_with("the installer did not start: "))
        << text_at(confirmed, { "structured", "lastUpdate", "error" });
    stop_new_app();
}

}
}

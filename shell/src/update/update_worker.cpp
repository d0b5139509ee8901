#include "update/update_worker.h"

#include "file_io.h"
#include "file_system.h"
#include "process.h"
#include "this_process.h"
#include "util/upper_case.h"
#include "update/build_identity.h"
#include "update/find_build.h"
#include "update/settings_backup.h"
#include "update/update_record.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tarnwick::update {

namespace {

constexpr std::uint64_t download_timeout_seconds = 600;
constexpr auto hand_over_delay = std::chrono::seconds(2);
constexpr char const* updater_copy_name = "tarnwick-ossel-update.exe";

enum class Verdict {
    Same,
    Older,
    Newer,
};

char const* verdict_name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Same:
        return "running";
    case Verdict::Older:
        return "older";
    case Verdict::Newer:
        return "newer";
    }
    return "newer";
}

Verdict compare(RunningBuild const& running, Candidate const& candidate)
{
    if (running.commit && *running.commit == candidate.commit)
        return Verdict::Same;
    // Byte order, a proper prefix counting as the smaller.
    if (running.built_at && candidate.built_at && *candidate.built_at < *running.built_at)
        return Verdict::Older;
    return Verdict::Newer;
}

bool is_continuation_byte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string short_commit(std::string const& commit)
{
    if (commit.size() >= 7 && (commit.size() == 7 || !is_continuation_byte(commit[7])))
        return commit.substr(0, 7);
    return commit;
}

// The check part of the answer; answers the notes text.
std::string add_findings(json::Value& answer, FoundBuild const& found, Verdict verdict)
{
    answer.set("available", candidate_json(found.candidate));
    answer.set("verdict", json::Value(verdict_name(verdict)));
    std::string notes;
    if (found.in_progress) {
        auto const& run = *found.in_progress;
        auto progress = json::Value::object();
        progress.push("commit", json::Value(run.head_sha));
        progress.push("run", json::Value(run.database_id));
        progress.push("startedAt", json::Value(run.created_at));
        progress.push("url", json::Value(run.url));
        answer.set("inProgress", std::move(progress));
        notes += " A newer build started at " + run.created_at + " is still running: " + run.url + ".";
    }
    if (found.newer_on_branch) {
        answer.set("newerOnBranch", *found.newer_on_branch);
        json::Value const* count
            = found.newer_on_branch->is_object() ? found.newer_on_branch->find("appFileCount") : nullptr;
        bool changed
            = count && count->is_number() && count->as_number().is_unsigned() && count->as_number().as_unsigned() > 0;
        if (changed && !found.in_progress) {
            notes += " " + found.candidate.branch.value_or("") + " has "
                + std::to_string(count->as_number().as_unsigned())
                + " changed app files since this build; pass build: true to build them.";
        }
    }
    return notes;
}

std::string verdict_text(Verdict verdict, Candidate const& candidate, RunningBuild const& running)
{
    std::string const described = upper_case_first(build_description(candidate));
    switch (verdict) {
    case Verdict::Newer:
        return described + " is newer than the one running; call update_app without check_only to install it.";
    case Verdict::Same:
        return described + " is the one running; nothing to install.";
    case Verdict::Older:
        return described + " is older than the one running (" + running.built_at.value_or("")
            + "); pass force to install it anyway.";
    }
    return described;
}

// The release installer, downloaded into the work folder and proved.
UpdateResult<std::string> download_release(ReleaseInstaller const& release, std::string const& work_folder,
    HttpAgentMaker const& make_http_agent)
{
    auto const& build = release.platform_build;
    std::string const target = platform::join_path(work_folder, build.asset);
    std::string const address = release.base_url + "/releases/" + build.asset;
    auto fetched = make_http_agent(download_timeout_seconds).get_to_file(address, target, build.size);
    if (!fetched.ok()) {
        auto const& failure = fetched.error();
        switch (failure.stage) {
        case HttpFailureStage::NoAnswer:
            return UpdateError { "cannot download " + address + ": " + failure.message };
        case HttpFailureStage::CreateFile:
            return UpdateError { failure.message };
        case HttpFailureStage::Body:
        case HttpFailureStage::WriteFile:
            return UpdateError { "the download of " + address + " broke off: " + failure.message };
        }
    }
    long const status = fetched.value();
    if (status < 200 || status > 299)
        return UpdateError { address + " answered " + std::to_string(status) };
    auto proved = verify_installer(target, build);
    if (!proved.ok())
        return proved.error();
    return target;
}

// The updater copy in the apply-update mode, in a session of its own, with
// only the standard descriptors; not waited for.
platform::OsResult<void> start_updater_copy(std::string const& copy, std::string const& installer,
    std::string const& executable, std::string const& record_path)
{
    platform::SpawnOptions const options {
        platform::StreamMode::Inherit,
        platform::StreamMode::Inherit,
        platform::StreamMode::Inherit,
        platform::Session::New,
    };
    auto process = platform::Process::spawn(copy,
        { "apply-update", std::to_string(platform::current_process_id()), installer, executable, record_path },
        options);
    if (!process.ok())
        return process.error();
    (void)process.value().detach(); // it outlives this process by design
    return {};
}

}

std::string build_description(Candidate const& candidate)
{
    std::string built = candidate.built_at ? ", built " + *candidate.built_at : std::string();
    if (candidate.source == UpdateSource::Ci)
        return "the " + candidate.branch.value_or("") + " build of " + short_commit(candidate.commit) + built;
    return "the release of " + short_commit(candidate.commit) + built;
}

void request_app_exit(AppHandle& app)
{
    if (app.request_exit(0))
        return;
    app.clean_up_before_exit();
    std::_Exit(0);
}

void hand_over(std::shared_ptr<AppHandle> app, ThreadStarter const& start_thread)
{
    bool started = start_thread([app] {
        std::this_thread::sleep_for(hand_over_delay);
        request_app_exit(*app);
    });
    if (!started)
        request_app_exit(*app);
}

UpdateResult<WorkerOutcome> update_app_worker(UpdateRequest const& request, UpdateSource source,
    RunningBuild const& running, UpdateContext context, json::Value& answer, std::string const& work_folder)
{
    auto looked_up = find_build(request, source, context.service_base_url, work_folder, context.make_http_agent);
    if (!looked_up.ok())
        return looked_up.error();
    FoundBuild const& found = looked_up.value();
    Verdict const verdict = compare(running, found.candidate);
    std::string const notes = add_findings(answer, found, verdict);

    bool const installing = !request.check_only && (verdict == Verdict::Newer || request.force);
    if (!installing) {
        answer.set("action", json::Value(request.check_only ? "checked" : "none"));
        answer.set("message", json::Value(verdict_text(verdict, found.candidate, running) + notes));
        return WorkerOutcome::Finished;
    }
    if (!running.commit) {
        return UpdateError {
            "This is a development build, not an installed one, so it cannot update itself. Install the app first."
        };
    }

    std::string installer;
    if (auto const* ci = std::get_if<CiInstaller>(&found.installer)) {
        installer = ci->path;
    } else {
        auto downloaded
            = download_release(std::get<ReleaseInstaller>(found.installer), work_folder, context.make_http_agent);
        if (!downloaded.ok())
            return downloaded.error();
        installer = std::move(downloaded).value();
    }

    auto executable = context.executable_path();
    if (!executable.ok())
        return UpdateError { platform::os_error_text(executable.error().code) };
    std::string const copy = platform::join_path(work_folder, updater_copy_name);
    auto copied = platform::copy_file(executable.value(), copy);
    if (!copied.ok())
        return UpdateError { "cannot copy the updater: " + platform::os_error_text(copied.error().code) };
    auto backup = backup_settings(context.config_folder, unix_now_seconds());
    if (!backup.ok())
        return backup.error();
    Record record = new_update_record(running, found.candidate, backup.value(), unix_now_seconds());
    std::string const record_path = platform::join_path(context.config_folder, "update.json");
    auto written = write_update_record(record, record_path);
    if (!written.ok())
        return UpdateError { "cannot write " + record_path + ": " + platform::os_error_text(written.error().code) };
    auto started = start_updater_copy(copy, installer, executable.value(), record_path);
    if (!started.ok()) {
        std::string const reason = platform::os_error_text(started.error().code);
        fail_update_record(record, "the updater did not start: " + reason, unix_now_seconds());
        (void)write_update_record(record, record_path); // the start failure is what the agent hears about
        return UpdateError { "cannot start the updater: " + reason };
    }

    answer.set("action", json::Value("installing"));
    answer.set("backup", json::Value(record.backup));
    answer.set("message",
        json::Value("Installing " + build_description(found.candidate)
            + ". The app closes in a moment, installs it and opens again within a minute; its settings were backed up "
              "to "
            + record.backup
            + ". Your connection to the app drops meanwhile: reconnect to the tarnwick-ossel server, then call "
              "update_app with check_only to confirm (lastUpdate)."
            + notes));
    hand_over(std::move(context.app), context.start_thread);
    return WorkerOutcome::HandedOver;
}

}

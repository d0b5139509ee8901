#include "update/update_request.h"

#include "file_system.h"
#include "folders.h"
#include "private_files.h"
#include "random.h"
#include "update/build_identity.h"
#include "update/build_settings.h"
#include "update/ci/gh_runner.h"
#include "update/request/requested_update.h"
#include "update/update_record.h"
#include "update/update_worker.h"
#include "update/utc_time.h"
#include "util/release_branch.h"
#include "util/utf8.h"

#include <atomic>
#include <unistd.h>

namespace tarnwick::update {

namespace {

constexpr std::string_view work_folder_prefix = "tarnwick-ossel-update-";
constexpr std::int64_t work_folder_age_seconds = 3600;
constexpr char const* workflow_file = "tarnwick-ossel-app-release.yaml";

// One update at a time in this process; after a hand-over it stays taken
// until the process ends.
std::atomic<bool>& update_under_way()
{
    static std::atomic<bool> flag { false };
    return flag;
}

std::string hyphenated_uuid()
{
    std::string hex = platform::random_uuid_hex();
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-"
        + hex.substr(20);
}

UpdateResult<json::Value> start_build(UpdateRequest const& request, json::Value answer)
{
    auto const& settings = build_settings();
    auto gh = find_github_cli();
    auto branch = check_branch_name(request.branch.value_or("master"));
    if (!branch.ok())
        return branch.error();
    if (is_release_branch(branch.value()))
        return UpdateError { std::string(release_build_refusal) };
    auto started = run_gh(gh,
        { "workflow", "run", workflow_file, "-R", std::string(settings.source_repository), "--ref", branch.value() });
    if (!started.ok())
        return started.error();
    std::string const link = "https://" + std::string(settings.web_host) + "/" + std::string(settings.source_repository)
        + "/actions/workflows/" + workflow_file;
    answer.set("action", json::Value("building"));
    answer.set("message",
        json::Value("Started a build of " + branch.value() + " on GitHub (about 20 minutes): " + link
            + ". Call update_app again once it has finished to install it."));
    return answer.canonical();
}

UpdateResult<json::Value> run_update(UpdateRequest const& request, UpdateSource source, RunningBuild const& running,
    UpdateContext context, json::Value answer)
{
    if (update_under_way().exchange(true))
        return UpdateError { "an update is already under way" };
    std::string const temp_folder = platform::temp_folder();
    std::string const work_folder
        = platform::join_path(temp_folder, std::string(work_folder_prefix) + hyphenated_uuid());
    // Private, and new: a folder someone else prepared under that name is
    // never used.
    auto made = platform::create_directories(temp_folder);
    if (made.ok())
        made = platform::create_private_directory(work_folder);
    UpdateResult<WorkerOutcome> outcome = UpdateError {};
    if (made.ok())
        outcome = update_app_worker(request, source, running, std::move(context), answer, work_folder);
    else
        outcome = UpdateError { platform::os_error_text(made.error().code) };
    if (outcome.ok() && outcome.value() == WorkerOutcome::HandedOver)
        return answer.canonical();
    if (made.ok())
        (void)platform::remove_tree(work_folder); // a folder left behind goes at a later start
    update_under_way().exchange(false);
    if (!outcome.ok())
        return outcome.error();
    return answer.canonical();
}

}

UpdateResult<json::Value> request_update_as(RunningBuild const& running, UpdateContext context,
    UpdateRequest const& request)
{
    UpdateSource source = request.source.value_or(
        running.branch && *running.branch == "release" ? UpdateSource::Release : UpdateSource::Ci);
    auto last = read_update_record(platform::join_path(context.config_folder, "update.json"));
    auto answer = json::Value::object();
    answer.set("running", build_json(running));
    answer.set("source", json::Value(source_name(source)));
    answer.set("lastUpdate", last ? record_json(*last) : json::Value());
    if (request.build)
        return start_build(request, std::move(answer));
    return run_update(request, source, running, std::move(context), std::move(answer));
}

UpdateResult<json::Value> request_update(UpdateContext context, UpdateRequest const& request)
{
    return request_update_as(running_build(), std::move(context), request);
}

void remove_old_work_folders(std::string const& temp_folder, std::uint64_t now)
{
    auto listed = platform::list_directory(temp_folder);
    if (!listed.ok())
        return;
    uid_t const self = ::geteuid();
    for (auto const& entry : listed.value()) {
        if (!utf8::lossy(entry.name).starts_with(work_folder_prefix))
            continue;
        std::string const path = platform::join_path(temp_folder, entry.name);
        auto info = platform::own_metadata(path);
        if (!info.ok() || info.value().type != platform::FileType::Folder)
            continue;
        // Another user's folder in a shared temporary folder is theirs.
        auto permissions = platform::permissions_of(path);
        if (!permissions.ok() || permissions.value().owner != self)
            continue;
        // A modification time after now is passed over too.
        std::int64_t const age = static_cast<std::int64_t>(now) - info.value().modified_seconds;
        if (age < work_folder_age_seconds)
            continue;
        (void)platform::remove_tree(path); // what cannot go now goes at a later start
    }
}

void settle_update_at_start(std::string const& config_folder)
{
    RunningBuild const running = running_build();
    remove_old_work_folders(platform::temp_folder(), unix_now_seconds());
    settle_update_record(platform::join_path(config_folder, "update.json"), running, unix_now_seconds());
}

}

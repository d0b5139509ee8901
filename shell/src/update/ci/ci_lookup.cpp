#include "update/find_build.h"

#include "file_system.h"
#include "update/build_settings.h"
#include "update/ci/branch_compare.h"
#include "update/ci/gh_runner.h"
#include "update/utc_time.h"
#include "update/verify_installer.h"
#include "util/unsigned_decimal.h"
#include "util/white_space.h"
#include "util/utf8.h"

#include <algorithm>

namespace tarnwick::update {

namespace {

constexpr char const* workflow_file = "tarnwick-ossel-app-release.yaml";
constexpr char const* windows_artifact = "tarnwick-ossel-app-release-windows";
constexpr char const* listed_runs = "20";
constexpr char const* default_branch = "master";
constexpr std::int64_t artifact_days = 7;

std::string repository()
{
    return std::string(build_settings().source_repository);
}

bool finished_well(Run const& run)
{
    return run.status == "completed" && run.conclusion == "success";
}

// A run picked for installing, and what a lookup by branch adds to it.
struct Chosen {
    Run run;
    std::optional<Run> in_progress;
    // The checked branch of a lookup by branch.
    std::optional<std::string> branch;
};

UpdateResult<Chosen> choose_by_branch(std::optional<std::string> const& gh, std::optional<std::string> const& requested)
{
    auto branch = check_branch_name(requested.value_or(default_branch));
    if (!branch.ok())
        return branch.error();
    auto output = run_gh(gh,
        { "run", "list", "-R", repository(), "-w", workflow_file, "-b", branch.value(), "-L", listed_runs, "--json",
            std::string(run_fields) });
    if (!output.ok())
        return output.error();
    auto listed = parse_run_list(output.value());
    if (!listed.ok())
        return UpdateError { "gh answered the list of builds with something unexpected: " + listed.error().text() };
    auto runs = std::move(listed).value();
    std::stable_sort(runs.begin(), runs.end(), [](Run const& a, Run const& b) { return a.created_at > b.created_at; });

    auto chosen = std::find_if(runs.begin(), runs.end(), finished_well);
    if (chosen == runs.end()) {
        auto going = std::find_if(runs.begin(), runs.end(), [](Run const& run) { return run.status != "completed"; });
        if (going != runs.end()) {
            return UpdateError { branch.value() + " has no finished build yet; one started at " + going->created_at
                + " is still running: " + going->url };
        }
        return UpdateError { branch.value() + " has no build; pass build: true to start one" };
    }
    std::optional<Run> in_progress;
    auto newer = std::find_if(runs.begin(), runs.end(),
        [&chosen](Run const& run) { return run.status != "completed" && run.created_at > chosen->created_at; });
    if (newer != runs.end())
        in_progress = *newer;
    return Chosen { *chosen, std::move(in_progress), branch.value() };
}

UpdateResult<Chosen> choose_by_run(std::optional<std::string> const& gh, std::uint64_t run_id)
{
    std::string const id = std::to_string(run_id);
    auto output = run_gh(gh, { "run", "view", id, "-R", repository(), "--json", std::string(run_fields) });
    if (!output.ok())
        return output.error();
    auto parsed = parse_run(output.value());
    if (!parsed.ok())
        return UpdateError { "gh answered run " + id + " with something unexpected: " + parsed.error().text() };
    Run run = std::move(parsed).value();
    auto workflow
        = run_gh(gh, { "api", "repos/" + repository() + "/actions/workflows/" + workflow_file, "--jq", ".id" });
    if (!workflow.ok())
        return workflow.error();
    auto workflow_id = parse_unsigned_decimal(trim_white_space(workflow.value()));
    if (!workflow_id)
        return UpdateError { std::string("gh did not say which workflow ") + workflow_file + " is" };
    if (run.workflow_database_id != *workflow_id)
        return UpdateError { "run " + id + " is not a run of the app's release workflow (" + workflow_file + ")" };
    if (!finished_well(run))
        return UpdateError { "run " + id + " has not finished well (" + run.status + " " + run.conclusion
            + "): " + run.url };
    return Chosen { std::move(run), std::nullopt, std::nullopt };
}

// Floor division: a run created in the future is never too old.
std::int64_t whole_days_between(std::int64_t earlier, std::int64_t later)
{
    std::int64_t difference = later - earlier;
    std::int64_t days = difference / 86400;
    if (difference % 86400 != 0 && difference < 0)
        --days;
    return days;
}

}

UpdateResult<FoundBuild> find_ci_build(UpdateRequest const& request, std::string const& work_folder, std::uint64_t now)
{
    auto gh = find_github_cli();
    auto chosen = request.run_id ? choose_by_run(gh, *request.run_id) : choose_by_branch(gh, request.branch);
    if (!chosen.ok())
        return chosen.error();
    Run const& run = chosen.value().run;

    if (auto created = parse_rfc3339_seconds(run.created_at)) {
        if (whole_days_between(*created, static_cast<std::int64_t>(now)) >= artifact_days) {
            return UpdateError { "the newest build (" + run.url + ", " + run.created_at + ") is over "
                + std::to_string(artifact_days)
                + " days old, so GitHub no longer keeps its installer; pass build: true to build " + run.head_branch
                + " again" };
        }
    }

    std::string const id = std::to_string(run.database_id);
    auto downloaded = run_gh(gh,
        { "run", "download", id, "-R", repository(), "-n", windows_artifact, "-D", utf8::lossy(work_folder) });
    if (!downloaded.ok()) {
        return UpdateError { "run " + id
            + " has no Windows installer to download (a release run that built nothing new has none): "
            + downloaded.error().message };
    }
    auto record
        = read_platform_build(platform::join_path(platform::join_path(work_folder, "platforms"), "windows.json"));
    if (!record.ok())
        return record.error();
    PlatformBuild const& build = record.value();
    std::string installer = platform::join_path(platform::join_path(work_folder, "download"), build.asset);
    auto proved = verify_installer(installer, build);
    if (!proved.ok())
        return proved.error();

    std::optional<json::Value> newer_on_branch;
    if (chosen.value().branch)
        newer_on_branch = compare_branch(gh, run.head_sha, *chosen.value().branch);

    Candidate candidate;
    candidate.source = UpdateSource::Ci;
    candidate.commit = build.commit.value_or(run.head_sha);
    candidate.branch = run.head_branch;
    candidate.run = run.database_id;
    candidate.url = run.url;
    candidate.built_at = build.built_at.value_or(run.created_at);
    candidate.version = build.version;
    return FoundBuild { std::move(candidate), CiInstaller { std::move(installer) },
        std::move(chosen.value().in_progress), std::move(newer_on_branch) };
}

}

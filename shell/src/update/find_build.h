#pragma once

// Which build of the chosen channel to offer, and where its installer is:
// the release service's latest release, or a run of the release workflow
// found through the GitHub CLI.

#include "update/build_records.h"
#include "update/ci/run_record.h"
#include "update/http_agent.h"
#include "update/platform_build.h"
#include "update/request/requested_update.h"
#include "update/update_error.h"
#include "json/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick::update {


// Still on the release service, fetched by `asset` under base_url when the
// build is installed.
struct ReleaseInstaller {
    std::string base_url;
    PlatformBuild platform_build;
};

// Already downloaded into the work folder and proved.
struct CiInstaller {
    std::string path;
};

using InstallerSource = std::variant<ReleaseInstaller, CiInstaller>;

struct FoundBuild {
    Candidate candidate;
    InstallerSource installer;
    // A newer run of the same branch still going (CI lookup by branch).
    std::optional<Run> in_progress;
    // What the branch gained since the build (CI lookup by branch).
    std::optional<json::Value> newer_on_branch;
};

// The release channel: latest.json under base_url, its Windows entry.
[[nodiscard]] UpdateResult<FoundBuild> find_release_build(std::optional<std::string> const& base_url,
    HttpAgentMaker const& make_http_agent);

// The same from the text of latest.json as fetched from `url`.
[[nodiscard]] UpdateResult<FoundBuild> release_build_from_manifest(std::string_view body, std::string const& base_url,
    std::string const& url);

// The CI channel: the run named by run_id, or the newest good run of the
// branch (master when none), its artifact downloaded into `work_folder`
// and proved. `now` is the current time for the artifact's age.
[[nodiscard]] UpdateResult<FoundBuild> find_ci_build(UpdateRequest const& request, std::string const& work_folder,
    std::uint64_t now);

// One of the two by `source`.
[[nodiscard]] UpdateResult<FoundBuild> find_build(UpdateRequest const& request, UpdateSource source,
    std::optional<std::string> const& base_url, std::string const& work_folder, HttpAgentMaker const& make_http_agent);

}

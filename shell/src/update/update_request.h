#pragma once

// The work behind the agent tool update_app, which the shell's bridge
// answers `request_update` with; and the two start-up steps the desktop
// application takes before it registers its state.

#include "update/build_records.h"
#include "update/update_context.h"
#include "update/update_error.h"
#include "json/json.h"

#include <cstdint>
#include <string>

namespace tarnwick::update {

// Every answer holds `running` (this build), `source` (the one in force:
// the request's, else "release" for a build of the branch "release", else
// "ci") and `lastUpdate` (update.json as it was, or null). With `build` it
// starts the release workflow on the branch (master when none) through the
// GitHub CLI and adds `action` "building" and `message`; otherwise it runs
// one update, a check included, in a new private work folder of its own
// in the temporary folder, while no other update runs in this process.
// Object keys come out in byte order.
[[nodiscard]] UpdateResult<json::Value> request_update(UpdateContext context, UpdateRequest const& request);

// The same for a given running build.
[[nodiscard]] UpdateResult<json::Value> request_update_as(RunningBuild const& running, UpdateContext context,
    UpdateRequest const& request);

// Removes, with everything in them, the folders (not links) in
// `temp_folder` named "tarnwick-ossel-update-…" that belong to this user
// and were last modified at least an hour before `now` (and not after it).
// Whatever cannot be read or removed is passed over.
void remove_old_work_folders(std::string const& temp_folder, std::uint64_t now);

// At start, in this order: the old work folders in the system's temporary
// folder go, then update.json in `config_folder` is settled against the
// running build.
void settle_update_at_start(std::string const& config_folder);

}

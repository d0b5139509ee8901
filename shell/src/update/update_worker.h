#pragma once

// The second half of an update run: looks the build up, compares it with
// the running one, and answers what it found or installs it: downloads and
// proves the release installer, copies this executable as the updater,
// backs the settings up, writes update.json "installing", starts the copy
// in the apply-update mode, and ends the application two seconds later.

#include "update/build_records.h"
#include "update/update_context.h"
#include "update/update_error.h"
#include "json/json.h"

#include <memory>
#include <string>

namespace tarnwick::update {

enum class WorkerOutcome {
    // The answer is complete; nothing keeps running.
    Finished,
    // The updater copy runs and this process ends in a moment.
    HandedOver,
};

// Adds its keys to `answer` (an object). On an error the answer is to be
// dropped. Blocks for the lookup and the download.
[[nodiscard]] UpdateResult<WorkerOutcome> update_app_worker(UpdateRequest const& request, UpdateSource source,
    RunningBuild const& running, UpdateContext context, json::Value& answer, std::string const& work_folder);

// How every message names the candidate: "the release of {short commit}"
// or "the {branch} build of {short commit}", then ", built {builtAt}" when
// known. The short commit is the first 7 bytes when they end on a
// character boundary, else the whole commit.
[[nodiscard]] std::string build_description(Candidate const& candidate);

// Asks the event loop to end with 0; when that cannot be delivered, runs
// the clean-up before exit and ends the process with 0 at once.
void request_app_exit(AppHandle& app);

// Two seconds from now, request_app_exit on a thread of its own; at once
// when no thread can be started (the updater copy already waits).
void hand_over(std::shared_ptr<AppHandle> app, ThreadStarter const& start_thread);

}

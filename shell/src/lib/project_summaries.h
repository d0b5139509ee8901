#pragma once

// The project list as the window and the agent tools see it: one row per
// listed root that is still a folder, in display order.

#include "services/project_summary.h"

#include <functional>
#include <vector>

namespace tarnwick::shell {

class Host;
struct ProjectListScan;

// The shared-scan gate around `scan`: answers the result of a scan that
// started after this call arrived, running `scan` itself when no scan runs
// and no waiter has started a newer one. However `scan` ends (an exception
// included) the gate is released and the waiters are woken.
[[nodiscard]] std::vector<ProjectInfo> share_project_scan(ProjectListScan& gate,
    std::function<std::vector<ProjectInfo>()> const& scan);

// Runs one scan of every listed root, or, when a scan is already running,
// waits for it and takes the result of the next scan (started after this
// call arrived, by whichever waiter resumes first). Writes activity.json
// only when a mark changed. Never fails; blocks for the whole scan, so it
// belongs on the blocking pool. The gate is released on every way out of a
// scan, an exception included.
[[nodiscard]] std::vector<ProjectInfo> collect_project_summaries(Host& host);

}

#pragma once

// The shared-scan gate of the project list: however many callers ask at
// once, one scan runs at a time, and a caller never takes a list whose
// scan began before it asked.

#include "lib/project_status_cache.h"
#include "services/project_summary.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace tarnwick::shell {

struct ProjectListScan {
    std::mutex mutex;
    // Wakes the callers waiting for the running scan.
    std::condition_variable finished;
    // The list of the latest finished scan.
    std::optional<std::vector<ProjectInfo>> last;
    // The number of the latest scan started, and of the latest finished.
    std::uint64_t requested { 0 };
    std::uint64_t completed { 0 };
    bool running { false };
    // How many scans have run, for the benchmarks.
    std::uint64_t scans_run { 0 };
    // Touched only by the one running scan.
    ProjectStatusCache cache;
};

}

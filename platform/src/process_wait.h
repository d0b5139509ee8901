#pragma once

// Waiting for a process that is not our child, by its id.

#include <chrono>
#include <sys/types.h>

namespace tarnwick::platform {

enum class WaitOutcome {
    // The process has ended (also when it is a zombie nobody reaped yet).
    Ended,
    // It still runs after the time limit.
    TimedOut,
    // No process has the id (or it may not be watched): nothing to wait for.
    NotFound,
};

// Waits through a process file descriptor (pidfd_open and poll): it becomes
// readable when the process ends, so an exited process still waiting to be
// reaped is seen as ended, unlike a kill(pid, 0) probe, which sees it alive.
[[nodiscard]] WaitOutcome wait_for_process_end(pid_t pid, std::chrono::milliseconds limit);

}

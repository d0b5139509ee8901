#pragma once

// Facts about the running process.

#include "os_error.h"

#include <string>
#include <sys/types.h>

namespace tarnwick::platform {

// The file the running program was started from, as the kernel knows it
// (/proc/self/exe). Fails with the system's error when it cannot be read;
// a file deleted since the start answers the path the kernel gives it,
// which ends in " (deleted)".
[[nodiscard]] OsResult<std::string> current_executable_path();

[[nodiscard]] pid_t current_process_id();

// Whether a process with this id runs now (one of another user included).
[[nodiscard]] bool process_exists(pid_t id);

}

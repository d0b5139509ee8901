#pragma once

// Facts about the running process.

#include "os_error.h"

#include <string>
#include <sys/types.h>

namespace tarnwick::platform {

// The path of the running executable (/proc/self/exe).
[[nodiscard]] OsResult<std::string> current_executable_path();

[[nodiscard]] pid_t current_process_id();

// Whether a process with this id runs now (one of another user included).
[[nodiscard]] bool process_exists(pid_t id);

}

#pragma once

#include "lib/shell_error.h"

#include <string>

namespace tarnwick::shell {

// The running program's path as text (invalid UTF-8 replaced by U+FFFD),
// looked up afresh; or "the app can't tell where it is installed: " and
// the system's message.
[[nodiscard]] ShellResult<std::string> own_executable_path();

}

#pragma once

// Handing a link or a folder to the program the desktop opens it with
// (xdg-open).

#include "error/text_error.h"
#include "util/expected.h"

namespace tarnwick::platform {

// An English sentence for the person.
using DesktopError = TextError;

using DesktopResult = Expected<void, DesktopError>;

// Starts xdg-open (looked for on PATH) with `target` as its single
// argument, unchanged and never through a shell; nothing of this process
// but the null device reaches it. Answers once xdg-open has ended, or has
// gone on running for a few seconds (some handlers stay until the program
// they started closes; it is then left to finish on its own). Fails when
// xdg-open is missing or cannot be started, or when it ends with another
// exit code than 0.
[[nodiscard]] DesktopResult open_with_desktop(std::string const& target);

}

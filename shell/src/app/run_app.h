#pragma once

// The desktop application: the window over the embedded front end, the
// shell behind its commands, and the exit work.

#include <span>

namespace tarnwick::shell {

// `args` are the arguments after the program path. Recognised here:
// --automation (let WebKitWebDriver drive the window) and
// --mock-capture-devices (WebKit's fake microphone); others are ignored.
// Returns only when the window cannot start, with the exit code 101; else
// the process ends with the event loop's exit code once the exit work is
// done.
[[nodiscard]] int run_app(std::span<char* const> args);

}

#pragma once

// The one way test set-up fails: a test or a benchmark whose files,
// folders or helpers cannot be made has nothing to check, so the program
// ends at once, saying what could not be done. Within CTest that fails
// the one case that ran.

#include <string_view>

namespace tarnwick::testing {

// Prints "test set-up failed: {what}" to standard error and aborts.
[[noreturn]] void set_up_failed(std::string_view what);

}

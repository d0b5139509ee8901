#pragma once

// A failure the operating system reported, by its error number.

#include "util/expected.h"

#include <string>

namespace tarnwick::platform {

struct OsError {
    int code { 0 };
    friend bool operator==(OsError, OsError) = default;
};

template<typename T>
using OsResult = Expected<T, OsError>;

// The system's own message for the code, trailing line breaks removed.
[[nodiscard]] std::string system_message(int code);

// "{system message} (os error {code})"
[[nodiscard]] std::string os_error_text(int code);

// The error of the last failed call (errno).
[[nodiscard]] OsError last_os_error();

}

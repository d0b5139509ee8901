#pragma once

// The failure of a shell operation: an English sentence the window shows
// or the agent reads as it is.

#include "util/expected.h"

#include <string>

namespace tarnwick::shell {

struct ShellError {
    std::string message;
    friend bool operator==(ShellError const&, ShellError const&) = default;
};

template<typename T>
using ShellResult = Expected<T, ShellError>;

}

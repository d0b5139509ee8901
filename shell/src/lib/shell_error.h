#pragma once

// The failure of a shell operation: an English sentence the window shows
// or the agent reads as it is.

#include "error/text_error.h"
#include "util/expected.h"

namespace tarnwick::shell {

using ShellError = TextError;

template<typename T>
using ShellResult = Expected<T, ShellError>;

}

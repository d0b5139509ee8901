#pragma once

// Every failure of the self-updater is one plain sentence, which becomes
// the update tool's error answer unchanged.

#include "error/text_error.h"
#include "util/expected.h"

namespace tarnwick::update {

using UpdateError = TextError;

template<typename T>
using UpdateResult = Expected<T, UpdateError>;

}

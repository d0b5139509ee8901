#pragma once

// Every failure of the self-updater is one plain sentence, which becomes
// the update tool's error answer unchanged.

#include "util/expected.h"

#include <string>

namespace tarnwick::update {

struct UpdateError {
    std::string message;
    friend bool operator==(UpdateError const&, UpdateError const&) = default;
};

template<typename T>
using UpdateResult = Expected<T, UpdateError>;

}

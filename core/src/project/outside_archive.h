#pragma once

// check_outside_archive lives with the path rules.
#include "paths/paths.h"

#include <string_view>

namespace tarnwick {

// True for ".archive/" followed by more, in exactly these letters.
[[nodiscard]] bool is_inside_archive(std::string_view path);

}

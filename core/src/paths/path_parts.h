#pragma once

#include <string_view>
#include <vector>

namespace tarnwick {

// The parts of a '/'-separated path between its slashes, empty ones (from
// a leading, trailing or doubled slash) left out.
[[nodiscard]] std::vector<std::string_view> path_parts(std::string_view path);

}

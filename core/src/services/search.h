#pragma once

// Finding files and folders anywhere in the project by a part of their name.

#include "error/core_error.h"
#include "project/entry.h"
#include "project/walk_files.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

inline constexpr std::size_t search_hit_limit = 200;

// The entries whose lower-case name contains the trimmed, lower-cased
// query: names starting with it first, then by path bytes; at most
// search_hit_limit. A blank query answers nothing without walking. Fails
// with the walk's first listing failure.
[[nodiscard]] Result<std::vector<Entry>> search_files(ProjectState& state, std::string_view query,
    IncludeHidden include_hidden, IncludeArchive include_archive);

}

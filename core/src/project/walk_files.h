#pragma once

#include "error/core_error.h"
#include "project/entry.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

// No limit on the levels a walk lists.
inline constexpr std::uint64_t unlimited_levels = std::numeric_limits<std::uint64_t>::max();

enum class IncludeHidden {
    No,
    Yes,
};

enum class IncludeArchive {
    No,
    Yes,
};

// Every entry in `start` and, depth first, in the folders below it (typed
// folders included), sorted by path bytes. The start folder is level 1 and
// folders are entered while their level is below `max_levels` (0 acts as 1).
// Names starting with "." are left out, and not entered, unless hidden
// entries are included; the top-level ".archive" and everything in it
// depend on the archive flag. Fails as resolve_folder does, or with the
// first listing failure; nothing partial is answered.
[[nodiscard]] Result<std::vector<Entry>> walk_files(ProjectState& state, std::string_view start,
    std::uint64_t max_levels, IncludeHidden include_hidden, IncludeArchive include_archive);

}

#pragma once

#include "error/core_error.h"

#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

// Creates a folder named `name` (trimmed) in `parent`, taking the first free
// numbered form ("Cut 2.final") when the name is taken, and answers its
// project path. Refuses a bad name (Path), a parent that is not an existing
// folder (Path, Missing, NotFolder), a place in the archive
// (ArchiveReserved), and answers a store failure as Io. Takes no lock.
[[nodiscard]] Result<std::string> make_folder(ProjectState& state, std::string_view parent, std::string_view name);

}

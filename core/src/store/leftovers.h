#pragma once

// The temporary files this program's writers make inside a project carry
// the writer's process id, so that what a killed writer left behind can be
// told from what a live one is still writing:
//
// - a store write: ".{name}.{pid}.{counter}.tmp";
// - a media import being copied: ".tarnwick-{pid}.{counter}.import" (a
//   folder when a folder is imported);
// - an export being rendered: ".{name}.{pid}.{32 hex digits}.partial.mp4";
// - a settings, list or endpoint file of the configuration folder:
//   ".{name}.{pid}.{32 hex digits}".
//
// Opening a project, and the program's start in its configuration folder,
// remove those of processes that are gone.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnwick {

// The id of the process whose temporary file `name` is, or none for any
// other name.
[[nodiscard]] std::optional<pid_t> leftover_owner(std::string_view name);

// Removes, in `folder` and every folder under it (never through a link),
// the temporary files (and folders being imported) of processes that no
// longer run. Best effort: what
// cannot be listed or removed stays. Answers how many were removed.
std::size_t remove_leftovers(std::string const& folder);

}

#pragma once

// Opening a folder as the application's current project.

#include "lib/shell_error.h"
#include "project/project.h"
#include "services/project_summary.h"

#include <string>

namespace tarnwick::shell {

class Host;

// Opens `path` (made canonical; a relative path against the working
// folder): the window may load its media, a new watcher replaces the old
// one, the project becomes current, its root moves to the front of the
// project list (a root new to the list has its pages recorded as seen),
// and "project-opened" is sent. Temporary files that writers of processes
// no longer running left in the project and among the review baselines are
// removed first (store/leftovers.h). Overlapping openings run one after the
// other. A folder that is open already opens afresh, with new state. Fails
// with "cannot open <path>: <reason>", changing nothing. A watcher that
// cannot start leaves the project without one, silently.
[[nodiscard]] ShellResult<Project> open_project_folder(Host& host, std::string const& path);

// The open project as the window names it: its name and root, and the
// manifest's title when it has one, so that the window's views and the
// project list call it the same; every other field empty. A manifest that
// cannot be read gives no title.
[[nodiscard]] ProjectInfo opened_project_info(Project const& project);

}

#include "lib/open_project.h"

#include "lib/events.h"
#include "lib/host.h"
#include "lib/project_lists.h"
#include "lib/project_watcher.h"
#include "project/project_json.h"
#include "services/project_scan.h"
#include "store/leftovers.h"

#include <mutex>

namespace tarnwick::shell {

ProjectInfo opened_project_info(Project const& project)
{
    ProjectInfo info = project_summary(project);
    info.title = read_project_json(*project.state().store).title;
    return info;
}

ShellResult<Project> open_project_folder(Host& host, std::string const& path)
{
    auto loaded = load_project(path, host.reviews_folder().string());
    if (!loaded.ok())
        return ShellError { "cannot open " + path + ": " + loaded.error().message() };
    Project project = std::move(loaded.value());
    // What writers killed half way left behind: hidden, but no one else
    // ever removes it.
    (void)remove_leftovers(project.root());
    (void)remove_leftovers(host.reviews_folder().string());
    auto const summary = opened_project_info(project);

    host.window().allow_asset_folder(project.root());

    bool was_listed = false;
    {
        std::lock_guard opening(host.opening_lock());
        auto watcher = ProjectWatcher::start(project.root(), host.window_handle());
        auto previous = host.replace_watcher(std::move(watcher));
        // Dropped outside the watcher lock; from here on the old watcher
        // sends nothing.
        previous.reset();
        host.set_current_project(project);
        was_listed = move_project_to_front(host, summary.root);
    }

    if (!was_listed)
        (void)mark_pages_seen(project.state());
    emit_project_opened(host.window(), summary);
    return project;
}

}

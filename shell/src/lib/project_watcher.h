#pragma once

// The watcher of the open project: every change below its root reaches the
// window as "fs-changed", gathered until changes pause for the quiet
// period, as project paths sorted by bytes without repeats, or as the
// empty list ("reload everything") when more than 200 remain or some
// changes may have been missed. When the root folder goes (deleted, moved
// away) the window is told with "project-folder" {missing: true}; when a
// folder is at its path again it is watched in its place, and the window
// hears "project-folder" {missing: false}, then a reload of everything.

#include "lib/window_layer.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {
class DirectoryWatcher;
}

namespace tarnwick::shell {

class ChangeChannel;

inline constexpr auto quiet_period = std::chrono::milliseconds(150);
inline constexpr std::size_t largest_path_list = 200;

// `changed` as a project path below `root` ('/'-separated, invalid UTF-8
// replaced by U+FFFD, "" for the root itself), compared part by part; none
// when it does not lie under the root.
[[nodiscard]] std::optional<std::string> relative_change_path(std::string_view root, std::string_view changed);

// One batch of absolute paths as the window receives it: the project
// paths below `root`, sorted by bytes without repeats; the empty list when
// more than 200 remain or the batch is `incomplete`.
[[nodiscard]] std::vector<std::string> batch_paths(std::string_view root, std::vector<std::string> const& changed,
    bool incomplete);

class ProjectWatcher {
public:
    // Watches `root` (canonical) recursively, with a forwarding thread that
    // holds only the channel, the window and the root, and ends by itself
    // once the watcher is dropped. None when watching cannot start.
    [[nodiscard]] static std::unique_ptr<ProjectWatcher> start(std::string const& root,
        std::shared_ptr<WindowLayer> window);

    ProjectWatcher(ProjectWatcher const&) = delete;
    ProjectWatcher& operator=(ProjectWatcher const&) = delete;
    // Stops watching. A batch still being gathered is dropped, and none is
    // sent once this returns: its paths belong to a root that is no longer
    // the open project's.
    ~ProjectWatcher();

private:
    ProjectWatcher(std::unique_ptr<platform::DirectoryWatcher> watcher, std::shared_ptr<ChangeChannel> channel);

    std::unique_ptr<platform::DirectoryWatcher> m_watcher;
    std::shared_ptr<ChangeChannel> m_channel;
};

}

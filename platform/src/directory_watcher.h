#pragma once

// Following every change inside a folder tree (inotify). Written here
// rather than taken from a library: the packaged watcher keeps
// process-wide state, and two watchers run side by side while one project
// replaces another.

#include "os_error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::platform {

// What became of the watched root folder in one read.
enum class RootChange {
    None,
    // Deleted, or moved away: nothing is watched until a folder is at the
    // root's path again.
    Gone,
    // A folder is at the root's path again (made anew, moved back, a fresh
    // clone) and watched afresh; the change is an incomplete one, as
    // anything may differ from before.
    Back,
};

// What one read of the kernel's queue reported.
struct TreeChange {
    // Absolute paths of the items created, removed, written, changed in
    // their attributes, or renamed (both names of a rename within the
    // tree), in the order reported; a folder that appears is followed by
    // everything found inside it. The root itself stands for its own
    // changes.
    std::vector<std::string> paths;
    // Some changes may have gone unreported: the kernel's queue overflowed
    // or a folder could not be watched (the per-user watch limit is
    // spent). The receiver should look at everything again.
    bool incomplete { false };
    // The root's fate when it went or came back in this read (its last
    // state when it did both).
    RootChange root { RootChange::None };
};

struct WatchOptions {
    // Stands in for the kernel's per-user limit in tests: once this many
    // folders are watched, further folders fail as if the limit were spent.
    std::optional<std::size_t> watch_limit;
};

class DirectoryWatcher {
public:
    // Called on the watcher's own thread for every read of changes; must not
    // block.
    using Handler = std::function<void(TreeChange)>;

    // Watches `root` (an existing folder; links inside the tree are not
    // followed) and every folder below it, including folders that appear
    // later, which are scanned at once so nothing made in them before
    // their watch existed goes unreported. When the root goes, the nearest
    // folder above it that exists is watched until a folder is at the
    // root's path again, and that is watched in its place. Fails with the system's error
    // when the kernel's watcher cannot be made or the root cannot be
    // watched. A tree only partly watchable (the watch limit) starts, and
    // its first report is an incomplete one.
    [[nodiscard]] static OsResult<std::unique_ptr<DirectoryWatcher>> start(std::string root, Handler handler,
        WatchOptions options = {});

    DirectoryWatcher(DirectoryWatcher const&) = delete;
    DirectoryWatcher& operator=(DirectoryWatcher const&) = delete;
    // Stops watching; once it returns the handler is not called again.
    ~DirectoryWatcher();

    // How many folders are watched now (for tests and benchmarks).
    [[nodiscard]] std::size_t watched_folders() const;

    struct State;

private:
    explicit DirectoryWatcher(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}

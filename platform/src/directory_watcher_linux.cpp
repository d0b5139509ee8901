#include "directory_watcher.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace tarnwick::platform {

namespace {

// Every kind of change counts; links are not followed into other trees.
constexpr std::uint32_t folder_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

constexpr std::uint32_t reported_mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO
    | IN_DELETE_SELF | IN_MOVE_SELF;

// Above a root that is gone: only what could bring a folder back to its
// path, or take the watched folder itself away.
constexpr std::uint32_t above_mask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

constexpr auto gather_pause = std::chrono::milliseconds(2);

std::string child_path(std::string const& folder, std::string_view name)
{
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

bool is_folder_entry(dirent const& entry, std::string const& path)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class TopWatch {
    Add,
    Exists,
};

bool inside(std::string const& path, std::string const& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}

struct DirectoryWatcher::State {
    std::string root;
    Handler handler;
    WatchOptions options;
    int inotify_fd { -1 };
    int stop_fd { -1 };
    // Only the watcher's thread touches the map once it runs.
    std::unordered_map<int, std::string> folders;
    std::atomic<std::size_t> watched { 0 };
    bool incomplete_at_start { false };
    int root_watch { -1 };
    // While the root is gone: the nearest folder above it that exists,
    // watched for a folder coming back at the root's path.
    bool root_gone { false };
    int above_watch { -1 };
    std::string above;
    bool above_changed { false };
    std::thread thread;

    ~State()
    {
        if (inotify_fd >= 0)
            ::close(inotify_fd);
        if (stop_fd >= 0)
            ::close(stop_fd);
    }

    // The folder's watch, or why there is none.
    OsResult<int> add_watch(std::string const& folder)
    {
        if (options.watch_limit && folders.size() >= *options.watch_limit)
            return OsError { ENOSPC };
        int wd = ::inotify_add_watch(inotify_fd, folder.c_str(), folder_mask);
        if (wd < 0)
            return last_os_error();
        // A folder met again under a new name keeps its watch and takes
        // the new name.
        folders[wd] = folder;
        watched.store(folders.size(), std::memory_order_relaxed);
        return wd;
    }

    // Watches `top` and every folder below it. With `found`, every entry
    // met is reported: the folder appeared while watched, and what was
    // made in it before its watch existed has no event of its own. Answers
    // false when some folder could not be watched for want of watches.
    bool watch_tree(std::string const& top, std::vector<std::string>* found, TopWatch top_watch = TopWatch::Add)
    {
        bool complete = true;
        bool at_top = true;
        std::vector<std::string> pending { top };
        while (!pending.empty()) {
            std::string folder = std::move(pending.back());
            pending.pop_back();
            auto watch = at_top && top_watch == TopWatch::Exists ? OsResult<int>(0) : add_watch(folder);
            at_top = false;
            if (!watch.ok()) {
                // Gone again, unreadable, or no longer a folder: nothing
                // inside can be followed, and its removal is reported by
                // its parent.
                if (watch.error().code == ENOSPC || watch.error().code == ENOMEM)
                    complete = false;
                continue;
            }
            DIR* listing = ::opendir(folder.c_str());
            if (!listing)
                continue;
            while (dirent* entry = ::readdir(listing)) {
                std::string_view name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                std::string path = child_path(folder, name);
                bool const is_folder = is_folder_entry(*entry, path);
                if (found)
                    found->push_back(path);
                if (is_folder)
                    pending.push_back(std::move(path));
            }
            ::closedir(listing);
        }
        return complete;
    }

    // A folder that left (or moved within) the tree: its watches and those
    // below it go, so they neither count against the limit nor report
    // under a stale name. A move within the tree watches it afresh.
    void forget_tree(std::string const& folder)
    {
        for (auto it = folders.begin(); it != folders.end();) {
            if (it->second != folder && !inside(it->second, folder)) {
                ++it;
                continue;
            }
            ::inotify_rm_watch(inotify_fd, it->first);
            it = folders.erase(it);
        }
        watched.store(folders.size(), std::memory_order_relaxed);
    }

    bool root_is_folder() const
    {
        struct stat info {};
        return ::stat(root.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    void forget_above()
    {
        if (above_watch >= 0)
            ::inotify_rm_watch(inotify_fd, above_watch);
        above_watch = -1;
        above.clear();
    }

    // Watches the folder at the root's path again; false when none is
    // there (it went again).
    bool take_root_back(TreeChange& change)
    {
        int wd = ::inotify_add_watch(inotify_fd, root.c_str(), folder_mask & ~IN_DONT_FOLLOW);
        if (wd < 0)
            return false;
        forget_above();
        root_gone = false;
        root_watch = wd;
        folders[wd] = root;
        watched.store(folders.size(), std::memory_order_relaxed);
        (void)watch_tree(root, nullptr, TopWatch::Exists);
        change.root = RootChange::Back;
        change.incomplete = true;
        return true;
    }

    // The nearest folder above the root that exists, watched in place of
    // the watch on it (the same folder keeps its watch).
    void watch_above()
    {
        std::string folder = root;
        while (folder.size() > 1) {
            auto const slash = folder.find_last_of('/');
            if (slash == std::string::npos)
                break;
            folder.resize(slash == 0 ? 1 : slash);
            if (folder == above && above_watch >= 0)
                return;
            int wd = ::inotify_add_watch(inotify_fd, folder.c_str(), above_mask);
            if (wd < 0)
                continue;
            if (above_watch >= 0 && above_watch != wd)
                ::inotify_rm_watch(inotify_fd, above_watch);
            above_watch = wd;
            above = folder;
            return;
        }
        forget_above();
    }

    // A folder made at the root's path before the watch above existed
    // has no event of its own: it is looked for after watching.
    void follow_gone_root(TreeChange& change)
    {
        if (root_is_folder() && take_root_back(change))
            return;
        watch_above();
        if (root_is_folder())
            (void)take_root_back(change);
    }

    void lose_root(TreeChange& change)
    {
        for (auto const& [wd, folder] : folders)
            ::inotify_rm_watch(inotify_fd, wd);
        folders.clear();
        watched.store(0, std::memory_order_relaxed);
        root_watch = -1;
        root_gone = true;
        change.root = RootChange::Gone;
        follow_gone_root(change);
    }

    void handle(inotify_event const& event, TreeChange& change)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            change.incomplete = true;
            return;
        }
        if (event.wd == above_watch && above_watch >= 0) {
            if (event.mask & IN_IGNORED) {
                above_watch = -1;
                above.clear();
            }
            above_changed = true;
            return;
        }
        auto found = folders.find(event.wd);
        if (found == folders.end())
            return;
        if (event.wd == root_watch && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))) {
            change.paths.push_back(root);
            lose_root(change);
            return;
        }
        if (event.mask & IN_IGNORED) {
            folders.erase(found);
            watched.store(folders.size(), std::memory_order_relaxed);
            return;
        }
        std::string const folder = found->second;
        std::string path = event.len > 0 ? child_path(folder, event.name) : folder;
        if (event.mask & reported_mask)
            change.paths.push_back(path);
        if (!(event.mask & IN_ISDIR) || event.len == 0)
            return;
        if (event.mask & IN_MOVED_FROM)
            forget_tree(path);
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            if (!watch_tree(path, &change.paths))
                change.incomplete = true;
        }
    }

    // Drains the kernel's queue; false once it cannot be read any more.
    bool read_changes()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        while (true) {
            ssize_t got = ::read(inotify_fd, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno == EAGAIN;
            }
            if (got == 0)
                return false;
            TreeChange change;
            above_changed = false;
            for (ssize_t offset = 0; offset < got;) {
                auto const* event = reinterpret_cast<inotify_event const*>(buffer + offset);
                handle(*event, change);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            if (root_gone && above_changed)
                follow_gone_root(change);
            if (!change.paths.empty() || change.incomplete || change.root != RootChange::None)
                handler(std::move(change));
        }
    }

    void run()
    {
        if (incomplete_at_start)
            handler(TreeChange { {}, true });
        pollfd waits[2] = { { inotify_fd, POLLIN, 0 }, { stop_fd, POLLIN, 0 } };
        while (true) {
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (waits[1].revents)
                return;
            if (waits[0].revents & (POLLERR | POLLNVAL))
                return;
            if (!(waits[0].revents & POLLIN))
                continue;
            // A writer rarely changes one thing alone: a moment's pause lets
            // its next changes join this read instead of waking the thread
            // (and the receiver) once per change.
            std::this_thread::sleep_for(gather_pause);
            if (!read_changes())
                return;
        }
    }
};

OsResult<std::unique_ptr<DirectoryWatcher>> DirectoryWatcher::start(std::string root, Handler handler,
    WatchOptions options)
{
    auto state = std::make_unique<State>();
    state->root = std::move(root);
    state->handler = std::move(handler);
    state->options = options;
    state->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->inotify_fd < 0)
        return last_os_error();
    state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->stop_fd < 0)
        return last_os_error();
    int root_watch = ::inotify_add_watch(state->inotify_fd, state->root.c_str(), folder_mask & ~IN_DONT_FOLLOW);
    if (root_watch < 0)
        return last_os_error();
    state->folders[root_watch] = state->root;
    state->root_watch = root_watch;
    state->watched.store(1, std::memory_order_relaxed);
    state->incomplete_at_start = !state->watch_tree(state->root, nullptr, TopWatch::Exists);

    State* running = state.get();
    state->thread = std::thread([running] { running->run(); });
    return std::unique_ptr<DirectoryWatcher>(new DirectoryWatcher(std::move(state)));
}

DirectoryWatcher::DirectoryWatcher(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

DirectoryWatcher::~DirectoryWatcher()
{
    std::uint64_t one = 1;
    while (::write(m_state->stop_fd, &one, sizeof one) < 0 && errno == EINTR) { }
    if (m_state->thread.joinable())
        m_state->thread.join();
}

std::size_t DirectoryWatcher::watched_folders() const
{
    return m_state->watched.load(std::memory_order_relaxed);
}

}

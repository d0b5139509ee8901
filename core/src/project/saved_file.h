#pragma once

// The holder of one per-project side file (review baselines, or the page
// texts last shown): its map is read from the store at the first lock and
// then kept; every change rewrites the whole file through the store, which
// replaces it atomically on disk.
//
// The file is written by one caller at a time, with the lock let go: the
// map is written out under the lock, the bytes go to the store without it.
// Changes made meanwhile are written together by the next writer, and every
// caller that changed the map waits until a write holding its change is
// done. A caller whose sequence must not be interleaved with another on the
// same path claims that path (lock_saved_for, lock_reviews_for); the lock
// may then also be let go around its own I/O (SavedGuard::unlocked).

#include "project/saved_json.h"
#include "store/store.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class ProjectState;
class SavedGuard;

// A folder whose baselines were all files when the folder had `stamp`;
// `paths` and `count` tell which baselines they were (a hash of their paths
// taken together), so a baseline added since is looked at too.
struct CheckedFolder {
    FolderStamp stamp;
    std::size_t paths { 0 };
    std::size_t count { 0 };
};

class SavedFile {
public:
    // `name` is the file's name inside `store`; `project` the root text the
    // file must carry to be read as this project's.
    SavedFile(std::string name, std::string project, StorePtr store);

    SavedFile(SavedFile const&) = delete;
    SavedFile& operator=(SavedFile const&) = delete;

    std::string const& name() const { return m_name; }
    std::string const& project() const { return m_project; }
    Store const& store() const { return *m_store; }

private:
    friend class SavedGuard;
    friend SavedGuard lock_saved(SavedFile& holder);
    friend SavedGuard lock_saved_for(SavedFile& holder, std::string_view path);
    friend SavedGuard lock_reviews(ProjectState& state);
    friend SavedGuard lock_reviews_for(ProjectState& state, std::string_view path);
    friend void write_saved(SavedGuard& guard);

    std::string m_name;
    std::string m_project;
    StorePtr m_store;
    std::mutex m_mutex;
    std::optional<Baselines> m_baselines;
    // Kept by lock_reviews under the same lock, so that it asks the store
    // once per folder instead of once per baseline while nothing changed.
    std::map<std::string, CheckedFolder, std::less<>> m_checked;
    // Told of every finished write and every path given back.
    std::condition_variable m_changed;
    // Changes of the map asked to be written, and how many of them the last
    // finished write held.
    std::uint64_t m_version { 0 };
    std::uint64_t m_written { 0 };
    bool m_writing { false };
    // Each claimed path's queue, served in the order the claims came, so a
    // path many callers want (a page every agent writes) starves no one.
    struct ClaimQueue {
        std::uint64_t next { 0 };
        std::uint64_t serving { 0 };
    };
    std::map<std::string, ClaimQueue, std::less<>> m_claimed;
};

// The holder's lock, held for the guard's life but while the side file is
// written and inside unlocked(), its loaded map, and its claim of a path.
class [[nodiscard]] SavedGuard {
public:
    SavedGuard(SavedGuard&& other) noexcept
        : m_lock(std::move(other.m_lock))
        , m_holder(std::exchange(other.m_holder, nullptr))
        , m_baselines(other.m_baselines)
        , m_claim(std::exchange(other.m_claim, std::nullopt))
    {
    }
    SavedGuard& operator=(SavedGuard&&) = delete;
    ~SavedGuard();

    SavedFile& holder() { return *m_holder; }
    Baselines& baselines() { return *m_baselines; }
    Baselines const& baselines() const { return *m_baselines; }

    // Runs `work` with the lock let go; only for a guard that claimed its
    // path, and the map may have changed elsewhere when it returns.
    template <class Work>
    decltype(auto) unlocked(Work&& work)
    {
        struct Relock {
            std::unique_lock<std::mutex>& lock;
            ~Relock() { lock.lock(); }
        };
        m_lock.unlock();
        Relock relock { m_lock };
        return std::forward<Work>(work)();
    }

private:
    friend SavedGuard lock_saved(SavedFile& holder);
    friend SavedGuard lock_saved_for(SavedFile& holder, std::string_view path);
    friend void write_saved(SavedGuard& guard);
    SavedGuard(std::unique_lock<std::mutex> lock, SavedFile& holder, Baselines& baselines)
        : m_lock(std::move(lock))
        , m_holder(&holder)
        , m_baselines(&baselines)
    {
    }

    std::unique_lock<std::mutex> m_lock;
    SavedFile* m_holder;
    Baselines* m_baselines;
    std::optional<std::string> m_claim;
};

// The placeholder a new project state starts with: "reviews.json", empty
// project text, a fresh memory store.
[[nodiscard]] std::unique_ptr<SavedFile> default_side_file();

// Locks the holder and loads its map on first use. A missing, unreadable,
// malformed or foreign file (another "project") loads as empty.
[[nodiscard]] SavedGuard lock_saved(SavedFile& holder);
// lock_saved, then waits until no other guard claims `path` and claims it
// for this guard's life.
[[nodiscard]] SavedGuard lock_saved_for(SavedFile& holder, std::string_view path);

// lock_saved on the reviews holder, then drops the baselines whose path is
// no longer a file of the project (rewriting the side file if any went).
// The store is asked about the files before the lock is taken and with it
// let go; only a path found gone is asked again under it. The baselines of a
// folder whose entries have not changed since they were last found to be
// files are not looked at again (see Store::settled_stamp).
// Must not be called while the caller holds that lock already.
[[nodiscard]] SavedGuard lock_reviews(ProjectState& state);
// lock_reviews with `path` claimed as by lock_saved_for.
[[nodiscard]] SavedGuard lock_reviews_for(ProjectState& state, std::string_view path);

// Makes the side file match the map: removed when the map is empty, else
// rewritten whole; returns once a write holding the map as it is now is
// done, the lock let go meanwhile. Failures are dropped by design: the map
// keeps the change and the next successful write catches the file up.
void write_saved(SavedGuard& guard);

// Sets the path's baseline and rewrites the file (also when unchanged).
void set_baseline(SavedGuard& guard, std::string_view path, std::string_view text);
// Removes the path's baseline and rewrites the file when it had one.
void remove_baseline(SavedGuard& guard, std::string_view path);
// Sets each pair in order; rewrites the file once when anything changed.
void update_baselines(SavedGuard& guard, std::vector<std::pair<std::string, std::string>> const& pairs);

}

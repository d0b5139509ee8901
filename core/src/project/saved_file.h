#pragma once

// The holder of one per-project side file (review baselines, or the page
// texts last shown): its map is read from the store at the first lock and
// then kept; every change rewrites the whole file through the store, which
// replaces it atomically on disk.

#include "project/saved_json.h"
#include "store/store.h"

#include <cstddef>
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
    friend SavedGuard lock_saved(SavedFile& holder);
    friend SavedGuard lock_reviews(ProjectState& state);

    std::string m_name;
    std::string m_project;
    StorePtr m_store;
    std::mutex m_mutex;
    std::optional<Baselines> m_baselines;
    // Kept by lock_reviews under the same lock, so that it asks the store
    // once per folder instead of once per baseline while nothing changed.
    std::map<std::string, CheckedFolder, std::less<>> m_checked;
};

// The holder's lock, held for the guard's life, and its loaded map.
class [[nodiscard]] SavedGuard {
public:
    SavedGuard(SavedGuard&&) = default;
    SavedGuard& operator=(SavedGuard&&) = default;

    SavedFile& holder() { return *m_holder; }
    Baselines& baselines() { return *m_baselines; }
    Baselines const& baselines() const { return *m_baselines; }

private:
    friend SavedGuard lock_saved(SavedFile& holder);
    SavedGuard(std::unique_lock<std::mutex> lock, SavedFile& holder, Baselines& baselines)
        : m_lock(std::move(lock))
        , m_holder(&holder)
        , m_baselines(&baselines)
    {
    }

    std::unique_lock<std::mutex> m_lock;
    SavedFile* m_holder;
    Baselines* m_baselines;
};

// The placeholder a new project state starts with: "reviews.json", empty
// project text, a fresh memory store.
[[nodiscard]] std::unique_ptr<SavedFile> default_side_file();

// Locks the holder and loads its map on first use. A missing, unreadable,
// malformed or foreign file (another "project") loads as empty.
[[nodiscard]] SavedGuard lock_saved(SavedFile& holder);

// lock_saved on the reviews holder, then drops the baselines whose path is
// no longer a file of the project (rewriting the side file if any went).
// The baselines of a folder whose entries have not changed since they were
// last found to be files are not looked at again (see Store::settled_stamp).
// Must not be called while the caller holds that lock already.
[[nodiscard]] SavedGuard lock_reviews(ProjectState& state);

// Makes the side file match the map: removed when the map is empty, else
// rewritten whole. Failures are dropped by design: the map keeps the change
// and the next successful write catches the file up.
void write_saved(SavedGuard& guard);

// Sets the path's baseline and rewrites the file (also when unchanged).
void set_baseline(SavedGuard& guard, std::string_view path, std::string_view text);
// Removes the path's baseline and rewrites the file when it had one.
void remove_baseline(SavedGuard& guard, std::string_view path);
// Sets each pair in order; rewrites the file once when anything changed.
void update_baselines(SavedGuard& guard, std::vector<std::pair<std::string, std::string>> const& pairs);

}

#pragma once

// An open project: its canonical root and the state every holder shares.

#include "error/io_error.h"
#include "project/saved_file.h"
#include "project/timeline_reads.h"
#include "store/store.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tarnwick {

struct EditHistory;

// Lock rules inside one project. Each lock below is independent and none is
// ever taken while the same thread already holds it:
// - `histories_mutex` is taken first, for a whole timeline request; a
//   store's own lock (the memory store's) may be taken inside it, a side
//   file's lock never is: handlers release it before they lock a side file.
// - `recording_lock` covers each load-change-write of a recording.
// - `manifest_lock` covers each read-change-write of tarnwick/project.json;
//   every state opened on the same root shares it (see lock_manifest).
// - each side file's holder lock (`lock_saved`, `lock_reviews`) is held for
//   one read-change-write of its map; under it only the stores are called,
//   and it is let go while the side file is written (see saved_file.h).
//   `list_folder` takes and releases the reviews lock itself, so it is never
//   called with that lock held; an agent write claims its path from the
//   baseline lookup through the project write to the baseline change, and
//   lets the lock go for the project file's own reading and writing.
class ProjectState {
public:
    ProjectState() = default;
    ProjectState(ProjectState const&) = delete;
    ProjectState& operator=(ProjectState const&) = delete;

    // The root's last component, or the whole root when it has none.
    std::string name;
    std::unique_ptr<SavedFile> reviews { default_side_file() };
    std::unique_ptr<SavedFile> seen { default_side_file() };
    StorePtr store;
    std::mutex histories_mutex;
    std::map<std::string, std::shared_ptr<EditHistory>> histories;
    // Guards no data; held for the whole of each recording edit.
    std::mutex recording_lock;
    // Guards no data; held for each read-change-write of the manifest.
    // load_project hands every state of one root the same mutex, so a
    // change through the open project and one through a second opening of
    // its folder cannot overwrite each other.
    std::shared_ptr<std::mutex> manifest_lock { std::make_shared<std::mutex>() };
    // Guarded by its own lock, taken only inside its calls.
    TimelineReads timeline_reads;
};

class Project {
public:
    // The canonical file-system path of the project folder.
    std::string const& root() const { return m_root; }
    ProjectState& state() const { return *m_state; }
    std::shared_ptr<ProjectState> const& shared_state() const { return m_state; }

private:
    friend IoResult<Project> load_project(std::string_view folder, std::string_view reviews_folder);
    Project(std::string root, std::shared_ptr<ProjectState> state)
        : m_root(std::move(root))
        , m_state(std::move(state))
    {
    }

    std::string m_root;
    std::shared_ptr<ProjectState> m_state;
};

// Opens `folder` as a project, with its review side file in
// `reviews_folder` and its seen side file in "seen" beside that folder
// (both created when missing). Fails with the IoError of the first step that
// failed: a missing path, a file, or side-file folders that cannot be made.
// Reads nothing from the project or the side files. Every call builds a new
// state, also for a folder that is open already.
[[nodiscard]] IoResult<Project> load_project(std::string_view folder, std::string_view reviews_folder);

// The manifest lock shared by every state of the canonical root `root`.
[[nodiscard]] std::shared_ptr<std::mutex> manifest_lock_of_root(std::string const& root);

// The side files' name for a root text: its 64-bit FNV-1a hash as 16
// lower-case hexadecimal digits, then ".json".
[[nodiscard]] std::string side_file_name(std::string_view root_text);

// Puts the finished seen holder into a state being built.
void set_seen_file(ProjectState& state, std::unique_ptr<SavedFile> seen);

}

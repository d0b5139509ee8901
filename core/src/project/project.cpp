/*
 * Opens a folder as a project and gathers the state its operations share. load_project opens the
 * project's store first, because the root that store reports supplies the display name, the key of
 * the manifest lock and the name of the side files. Those files are kept outside the project, in
 * the reviews folder and a "seen" folder next to it. The first failure is returned and no Project
 * is made.
 */
#include "project/project.h"

#include "file_system.h"
#include "os_error.h"
#include "store/disk_store.h"
#include "store/os_io_error.h"
#include "util/fnv1a.h"

#include <cstdint>
#include <map>

namespace tarnwick {

namespace {

IoResult<void> make_folders(std::string const& path)
{
    auto made = platform::create_directories(path);
    if (!made.ok())
        return io_error_from(made.error(), path);
    return {};
}

struct ManifestLocks {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<std::mutex>> by_root;
};

std::string name_of_root(std::string const& root)
{
    auto name = platform::base_name(root);
    return name.empty() ? root : name;
}

}

// States of the same root get the same mutex, so separately loaded projects still take turns at
// the manifest. The map holds weak pointers and leaves ownership to the callers.
std::shared_ptr<std::mutex> manifest_lock_of_root(std::string const& root)
{
    // One mutex per root for as long as any state of that root lives.
    static ManifestLocks locks;
    std::lock_guard guard(locks.mutex);
    if (auto found = locks.by_root.find(root); found != locks.by_root.end()) {
        // An entry can outlive its mutex; lock() then gives null and a new mutex is made below.
        if (auto existing = found->second.lock())
            return existing;
    }
    // Drops the entries of roots no longer in use, so the map does not grow with each project ever
    // opened.
    std::erase_if(locks.by_root, [](auto const& entry) { return entry.second.expired(); });
    auto made = std::make_shared<std::mutex>();
    locks.by_root[root] = made;
    return made;
}

// The name depends on the root text alone, so the same root finds its side files again in a later
// run.
std::string side_file_name(std::string_view root_text)
{
    Fnv1a64 digest;
    digest.feed(root_text);
    return digest.hex() + ".json";
}

void set_seen_file(ProjectState& state, std::unique_ptr<SavedFile> seen)
{
    state.seen = std::move(seen);
}

IoResult<Project> load_project(std::string_view folder, std::string_view reviews_folder)
{
    auto project_store = open_folder_store(folder);
    if (!project_store.ok())
        return project_store.error();
    std::string root = project_store.value()->root();

    auto state = std::make_shared<ProjectState>();
    state->name = name_of_root(root);
    state->store = project_store.value();
    state->manifest_lock = manifest_lock_of_root(root);

    std::string reviews_path(reviews_folder);
    if (auto made = make_folders(reviews_path); !made.ok())
        return made.error();
    auto file_name = side_file_name(root);
    auto reviews_store = open_folder_store(reviews_path);
    if (!reviews_store.ok())
        return reviews_store.error();
    state->reviews = std::make_unique<SavedFile>(file_name, root, reviews_store.value());

    // For "data/reviews" the second folder is "data/seen". A reviews path without a parent leaves
    // state->seen unset.
    auto parent = platform::parent_path(reviews_path);
    if (!parent.empty()) {
        auto seen_path = platform::join_path(parent, "seen");
        if (auto made = make_folders(seen_path); !made.ok())
            return made.error();
        auto seen_store = open_folder_store(seen_path);
        if (!seen_store.ok())
            return seen_store.error();
        set_seen_file(*state, std::make_unique<SavedFile>(file_name, root, seen_store.value()));
    }
    // The root is moved out last, since the lock, the file name and both side files are made from
    // it above.
    return Project(std::move(root), std::move(state));
}

}

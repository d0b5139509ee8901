#include "project/saved_file.h"

#include "project/project.h"
#include "store/memory_store.h"

#include <algorithm>
#include <functional>

namespace tarnwick {

SavedFile::SavedFile(std::string name, std::string project, StorePtr store)
    : m_name(std::move(name))
    , m_project(std::move(project))
    , m_store(std::move(store))
{
}

std::unique_ptr<SavedFile> default_side_file()
{
    return std::make_unique<SavedFile>("reviews.json", "", std::make_shared<MemoryStore>());
}

SavedGuard lock_saved(SavedFile& holder)
{
    // A std::mutex is not poisoned by a failure under it, so a holder stays
    // usable with whatever map the failing operation left.
    std::unique_lock lock(holder.m_mutex);
    if (!holder.m_baselines) {
        Baselines loaded;
        auto bytes = holder.m_store->read(holder.m_name);
        if (bytes.ok()) {
            auto saved = parse_saved(bytes.value());
            if (saved && saved->project == holder.m_project)
                loaded = std::move(saved->baselines);
        }
        holder.m_baselines = std::move(loaded);
    }
    return SavedGuard(std::move(lock), holder, *holder.m_baselines);
}

SavedGuard lock_saved_for(SavedFile& holder, std::string_view path)
{
    auto guard = lock_saved(holder);
    auto it = holder.m_claimed.find(path);
    if (it == holder.m_claimed.end())
        it = holder.m_claimed.emplace(std::string(path), SavedFile::ClaimQueue {}).first;
    // The queue stays while any of its tickets is out.
    auto& queue = it->second;
    auto const ticket = queue.next++;
    holder.m_changed.wait(guard.m_lock, [&] { return queue.serving == ticket; });
    guard.m_claim = std::string(path);
    return guard;
}

SavedGuard::~SavedGuard()
{
    if (!m_holder || !m_claim)
        return;
    if (!m_lock.owns_lock())
        m_lock.lock();
    if (auto it = m_holder->m_claimed.find(*m_claim); it != m_holder->m_claimed.end() && ++it->second.serving == it->second.next)
        m_holder->m_claimed.erase(it);
    m_holder->m_changed.notify_all();
}

namespace {

// The folder part of a project path, "" for one at the root.
std::string_view folder_of(std::string_view path)
{
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view {} : path.substr(0, slash);
}

// Baselines of one folder, taken together.
struct FolderGroup {
    std::vector<std::string> paths;
    std::size_t hash { 0 };

    // Order-free, so that it can be undone for a path that went.
    void toggle(std::string_view path) { hash ^= std::hash<std::string_view> {}(path); }
};

// What the look for gone baselines found: the paths that were no longer
// files, and the folders known to hold only files for the next look.
struct GoneBaselines {
    std::vector<std::string> gone;
    std::map<std::string, CheckedFolder, std::less<>> still;
};

// Finds the baselines whose path is no longer a file, asking the store only
// about folders whose entries may have changed since they were last found
// settled. The store is asked with the holder's lock let go: under many
// agents that look took the lock for most of its time, and every write,
// review and listing of the project waited behind it.
// `holder_checked` is the holder's own record, read under its lock.
GoneBaselines find_gone_baselines(ProjectState& state, SavedFile& holder,
    std::map<std::string, CheckedFolder, std::less<>> const& holder_checked)
{
    std::map<std::string, FolderGroup, std::less<>> groups;
    std::map<std::string, CheckedFolder, std::less<>> checked;
    {
        // Only the paths are taken, never the texts.
        auto guard = lock_saved(holder);
        for (auto const& item : guard.baselines()) {
            auto folder = folder_of(item.first);
            auto found = groups.find(folder);
            if (found == groups.end())
                found = groups.emplace(std::string(folder), FolderGroup {}).first;
            found->second.paths.push_back(item.first);
            found->second.toggle(item.first);
        }
        checked = holder_checked;
    }

    Store const& store = *state.store;
    GoneBaselines found;
    // The folder's stamp is taken before its entries are looked at, so a
    // change made while they are shows as a new stamp next time.
    for (auto& [folder, group] : groups) {
        auto stamp = store.settled_stamp(folder);
        auto known = checked.find(folder);
        if (stamp && known != checked.end() && known->second.stamp == *stamp && known->second.paths == group.hash
            && known->second.count == group.paths.size()) {
            found.still.emplace(folder, known->second);
            continue;
        }
        auto count = group.paths.size();
        for (auto& path : group.paths) {
            if (store.kind(path) == PathKind::File)
                continue;
            group.toggle(path);
            found.gone.push_back(std::move(path));
            --count;
        }
        if (stamp && count > 0)
            found.still.emplace(folder, CheckedFolder { *stamp, group.hash, count });
    }
    return found;
}

// Drops what the look found gone, under the lock again. A path may have
// become a file again meanwhile, with a baseline of its new write: it is
// asked once more, so only a baseline still without its file goes.
void drop_gone_baselines(ProjectState& state, SavedGuard& guard, std::map<std::string, CheckedFolder, std::less<>>& checked,
    GoneBaselines found)
{
    auto& baselines = guard.baselines();
    checked = std::move(found.still);
    bool dropped = false;
    for (auto const& path : found.gone) {
        auto it = baselines.find(path);
        if (it == baselines.end() || state.store->kind(path) == PathKind::File)
            continue;
        baselines.erase(it);
        dropped = true;
    }
    if (dropped)
        write_saved(guard);
}

}

SavedGuard lock_reviews(ProjectState& state)
{
    auto found = find_gone_baselines(state, *state.reviews, state.reviews->m_checked);
    auto guard = lock_saved(*state.reviews);
    drop_gone_baselines(state, guard, state.reviews->m_checked, std::move(found));
    return guard;
}

SavedGuard lock_reviews_for(ProjectState& state, std::string_view path)
{
    // Looked for before the claim, which a path many callers want may be
    // long in coming; the claim then holds nothing but its own work.
    auto found = find_gone_baselines(state, *state.reviews, state.reviews->m_checked);
    auto guard = lock_saved_for(*state.reviews, path);
    drop_gone_baselines(state, guard, state.reviews->m_checked, std::move(found));
    return guard;
}

void write_saved(SavedGuard& guard)
{
    auto& holder = guard.holder();
    auto const wanted = ++holder.m_version;
    while (holder.m_written < wanted) {
        if (holder.m_writing) {
            holder.m_changed.wait(guard.m_lock);
            continue;
        }
        // This caller writes the map as it is now, every change waiting
        // included; the store is called without the lock.
        holder.m_writing = true;
        auto const version = holder.m_version;
        std::optional<std::string> text;
        if (!guard.baselines().empty())
            text = write_saved_text(1, holder.project(), guard.baselines());
        struct Finish {
            SavedGuard& guard;
            std::uint64_t version;
            ~Finish()
            {
                guard.m_lock.lock();
                auto& holder = guard.holder();
                holder.m_writing = false;
                holder.m_written = std::max(holder.m_written, version);
                holder.m_changed.notify_all();
            }
        };
        guard.m_lock.unlock();
        Finish finish { guard, version };
        auto const& store = holder.store();
        if (!text) {
            if (store.kind(holder.name()) != PathKind::Missing)
                (void)store.remove(holder.name());
        } else {
            (void)store.write(holder.name(), *text);
        }
    }
}

void set_baseline(SavedGuard& guard, std::string_view path, std::string_view text)
{
    guard.baselines().insert_or_assign(std::string(path), std::string(text));
    write_saved(guard);
}

void remove_baseline(SavedGuard& guard, std::string_view path)
{
    auto& baselines = guard.baselines();
    auto it = baselines.find(path);
    if (it == baselines.end())
        return;
    baselines.erase(it);
    write_saved(guard);
}

void update_baselines(SavedGuard& guard, std::vector<std::pair<std::string, std::string>> const& pairs)
{
    auto& baselines = guard.baselines();
    bool changed = false;
    for (auto const& [path, text] : pairs) {
        auto it = baselines.find(path);
        if (it != baselines.end() && it->second == text)
            continue;
        baselines.insert_or_assign(path, text);
        changed = true;
    }
    if (changed)
        write_saved(guard);
}

}

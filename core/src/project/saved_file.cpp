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
    std::vector<std::string_view> paths;
    std::size_t hash { 0 };

    // Order-free, so that it can be undone for a path that went.
    void toggle(std::string_view path) { hash ^= std::hash<std::string_view> {}(path); }
};

// Drops the baselines whose path is no longer a file, asking the store only
// about folders whose entries may have changed since `checked` was kept.
void drop_gone_baselines(ProjectState& state, SavedGuard& guard, std::map<std::string, CheckedFolder, std::less<>>& checked)
{
    auto& baselines = guard.baselines();
    Store const& store = *state.store;

    std::map<std::string_view, FolderGroup> groups;
    for (auto const& item : baselines) {
        auto& group = groups[folder_of(item.first)];
        group.paths.push_back(item.first);
        group.toggle(item.first);
    }
    // The folder's stamp is taken before its entries are looked at, so a
    // change made while they are shows as a new stamp next time.
    std::map<std::string, CheckedFolder, std::less<>> still;
    std::vector<std::string> gone;
    for (auto& [folder, group] : groups) {
        auto stamp = store.settled_stamp(folder);
        auto known = checked.find(folder);
        if (stamp && known != checked.end() && known->second.stamp == *stamp && known->second.paths == group.hash
            && known->second.count == group.paths.size()) {
            still.emplace(std::string(folder), known->second);
            continue;
        }
        auto count = group.paths.size();
        for (auto path : group.paths) {
            if (store.kind(path) == PathKind::File)
                continue;
            gone.emplace_back(path);
            group.toggle(path);
            --count;
        }
        if (stamp && count > 0)
            still.emplace(std::string(folder), CheckedFolder { *stamp, group.hash, count });
    }
    checked = std::move(still);
    for (auto const& path : gone)
        baselines.erase(path);
    if (!gone.empty())
        write_saved(guard);
}

}

SavedGuard lock_reviews(ProjectState& state)
{
    auto guard = lock_saved(*state.reviews);
    drop_gone_baselines(state, guard, state.reviews->m_checked);
    return guard;
}

SavedGuard lock_reviews_for(ProjectState& state, std::string_view path)
{
    auto guard = lock_saved_for(*state.reviews, path);
    drop_gone_baselines(state, guard, state.reviews->m_checked);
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

#include "project/saved_file.h"

#include "project/project.h"
#include "store/memory_store.h"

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

SavedGuard lock_reviews(ProjectState& state)
{
    auto guard = lock_saved(*state.reviews);
    auto& baselines = guard.baselines();
    auto before = baselines.size();
    std::erase_if(baselines, [&](auto const& item) { return state.store->kind(item.first) != PathKind::File; });
    if (baselines.size() != before)
        write_saved(guard);
    return guard;
}

void write_saved(SavedGuard& guard)
{
    auto& holder = guard.holder();
    auto const& store = holder.store();
    if (guard.baselines().empty()) {
        if (store.kind(holder.name()) != PathKind::Missing)
            (void)store.remove(holder.name());
        return;
    }
    Saved saved { 1, holder.project(), guard.baselines() };
    (void)store.write(holder.name(), write_saved_text(saved));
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

#include "project/move_entry.h"

#include "paths/paths.h"
#include "project/entry.h"
#include "project/saved_file.h"
#include "store/store_names.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// "{to}{rest}" for a key "{from}{rest}" at or under `from`.
std::string rekeyed(std::string_view key, std::string_view from, std::string_view to)
{
    if (from.empty())
        return join_rel(to, key);
    auto rest = key.substr(from.size());
    if (to.empty())
        return std::string(rest.empty() ? rest : rest.substr(1));
    std::string moved(to);
    moved.append(rest);
    return moved;
}

bool strictly_under(std::string_view key, std::string_view path)
{
    return key != path && is_at_or_under(key, path);
}

bool inside_archive(std::string_view path)
{
    return strictly_under(path, archive_folder);
}

}

bool is_at_or_under(std::string_view key, std::string_view path)
{
    if (path.empty())
        return true;
    if (!key.starts_with(path))
        return false;
    return key.size() == path.size() || key[path.size()] == '/';
}

std::string archived_path(std::string_view path)
{
    return join_rel(archive_folder, path);
}

Result<std::string> move_merging(ProjectState& state, std::string_view source, std::string_view target)
{
    // A folder merged into itself would give every child a numbered copy of
    // itself; a folder moved into its own inside would be half moved before
    // the system refused.
    if (source == target)
        return std::string(target);
    if (strictly_under(target, source))
        return CoreError::into_itself();

    Store const& store = *state.store;
    auto parent = parent_rel(target);
    if (store.kind(parent) == PathKind::File)
        return CoreError::not_folder(parent);
    auto made = store.create_dir_all(parent);
    if (!made.ok())
        return io_error_to_core(made.error());

    if (store.kind(source) == PathKind::Folder && store.kind(target) == PathKind::Folder) {
        auto children = store.list(source);
        if (!children.ok())
            return io_error_to_core(children.error());
        for (auto const& child : children.value()) {
            auto moved = move_merging(state, join_rel(source, child.name), join_rel(target, child.name));
            if (!moved.ok())
                return moved.error();
        }
        // What the listing did not show stays behind in the source.
        auto removed = store.remove_empty_folder(source);
        if (!removed.ok())
            return io_error_to_core(removed.error());
        return std::string(target);
    }

    // The store's rename refuses any existing target, so even a name that
    // differs only in letter case never replaces another item.
    auto destination = join_rel(parent, unique_name(store, parent, file_name_of(target)));
    auto renamed = store.rename(source, destination);
    if (!renamed.ok())
        return io_error_to_core(renamed.error());
    return destination;
}

Result<void> prune_archive_parents(ProjectState& state, std::string_view path)
{
    std::string current(path);
    while (inside_archive(current)) {
        // Not "list, then remove the tree": a folder that only looks empty
        // (links the listing hides) must keep what is in it.
        auto removed = state.store->remove_empty_folder(current);
        if (!removed.ok())
            return io_error_to_core(removed.error());
        if (removed.value() == FolderRemoved::NotEmpty)
            return {};
        current = parent_rel(current);
    }
    return {};
}

void forget_histories_under(ProjectState& state, Histories& histories, std::string_view path)
{
    for (auto it = histories.begin(); it != histories.end();) {
        if (!is_at_or_under(it->first, path)) {
            ++it;
            continue;
        }
        auto type = read_file_type(*state.store, it->first);
        if (type && *type == "timeline") {
            ++it;
            continue;
        }
        it = histories.erase(it);
    }
}

void rekey_histories(Histories& histories, std::string_view from, std::string_view to)
{
    // Renaming onto the same path moves nothing; dropping "what was at the
    // new path" would then drop the very histories being carried.
    if (from == to)
        return;
    std::erase_if(histories, [&](auto const& item) { return is_at_or_under(item.first, to); });
    Histories all = std::exchange(histories, {});
    std::vector<std::pair<std::string, std::shared_ptr<EditHistory>>> moved;
    for (auto& [key, history] : all) {
        if (is_at_or_under(key, from)) {
            moved.emplace_back(rekeyed(key, from, to), std::move(history));
            continue;
        }
        histories.emplace(key, std::move(history));
    }
    for (auto& [key, history] : moved)
        histories.insert_or_assign(std::move(key), std::move(history));
}

void rekey_baselines(SavedGuard& guard, std::string_view from, std::string_view to)
{
    if (from == to)
        return;
    auto& baselines = guard.baselines();
    Baselines all = std::exchange(baselines, {});
    std::vector<std::pair<std::string, std::string>> moved;
    for (auto& [key, text] : all) {
        if (is_at_or_under(key, from)) {
            moved.emplace_back(rekeyed(key, from, to), std::move(text));
            continue;
        }
        baselines.emplace(key, std::move(text));
    }
    for (auto& [key, text] : moved)
        baselines.insert_or_assign(std::move(key), std::move(text));
    if (!moved.empty())
        write_saved(guard);
}

Result<void> rename_carrying(ProjectState& state, std::string_view from, std::string_view to)
{
    {
        std::lock_guard lock(state.histories_mutex);
        auto renamed = state.store->rename(from, to);
        if (!renamed.ok()) {
            // The caller looked before this lock was taken: another call may
            // have moved the source away, or taken the name, since then.
            // Say so in the caller's words, not the system's.
            if (state.store->kind(from) == PathKind::Missing)
                return CoreError::missing(from);
            if (renamed.error().kind == IoErrorKind::AlreadyExists)
                return CoreError::exists(to);
            return io_error_to_core(renamed.error());
        }
        rekey_histories(state.histories, from, to);
    }
    // lock_saved, not lock_reviews: the latter would drop the baselines of
    // the old path, which no longer exists, before they could be carried.
    auto reviews = lock_saved(*state.reviews);
    rekey_baselines(reviews, from, to);
    return {};
}

Result<std::string> archive_entry(ProjectState& state, std::string_view path)
{
    Result<std::string> moved = std::string();
    {
        std::lock_guard lock(state.histories_mutex);
        moved = move_merging(state, path, archived_path(path));
        // Also after a failed merge: whatever did move is no timeline here.
        forget_histories_under(state, state.histories, path);
    }
    if (!moved.ok())
        return moved;
    auto reviews = lock_saved(*state.reviews);
    auto archived = [&](auto const& item) { return is_at_or_under(item.first, path); };
    auto dropped = std::erase_if(reviews.baselines(), archived);
    if (dropped > 0)
        write_saved(reviews);
    return moved;
}

Result<std::string> restore_entry(ProjectState& state, std::string_view archived)
{
    if (!inside_archive(archived))
        return CoreError::not_archived(archived);
    auto original = archived.substr(archive_folder.size() + 1);
    Result<std::string> moved = std::string();
    {
        std::lock_guard lock(state.histories_mutex);
        moved = move_merging(state, archived, original);
        forget_histories_under(state, state.histories, archived);
    }
    if (!moved.ok())
        return moved;
    auto pruned = prune_archive_parents(state, parent_rel(archived));
    if (!pruned.ok())
        return pruned.error();
    return moved;
}

Result<void> delete_permanently(ProjectState& state, std::string_view path)
{
    {
        std::lock_guard lock(state.histories_mutex);
        auto removed = state.store->remove(path);
        if (!removed.ok())
            return io_error_to_core(removed.error());
        forget_histories_under(state, state.histories, path);
    }
    return prune_archive_parents(state, parent_rel(path));
}

Result<void> empty_archive(ProjectState& state, std::function<Result<void>()> const& first)
{
    std::lock_guard lock(state.histories_mutex);
    if (first) {
        if (auto done = first(); !done.ok())
            return done;
    }
    Store const& store = *state.store;
    if (store.kind(archive_folder) == PathKind::Missing)
        return {};
    auto entries = store.list(archive_folder);
    if (!entries.ok())
        return io_error_to_core(entries.error());
    for (auto const& entry : entries.value()) {
        auto removed = store.remove(join_rel(archive_folder, entry.name));
        if (!removed.ok()) {
            forget_histories_under(state, state.histories, archive_folder);
            return io_error_to_core(removed.error());
        }
    }
    forget_histories_under(state, state.histories, archive_folder);
    return {};
}

}

/*
 * Lists a project folder: the requested path is normalized and checked against the store, then the
 * folder's type and the review marks are gathered, and the raw entries become rows. Each step that
 * can fail hands its error back as a CoreError.
 */
#include "project/folder_listing.h"

#include "paths/paths.h"
#include "project/orders.h"
#include "project/project.h"
#include "project/saved_file.h"

namespace tarnwick {

Result<std::string> resolve_existing(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    // The store is asked with the normalized path, and that form is also what callers get back to
    // work with.
    if (state.store->kind(normalized.value()) == PathKind::Missing)
        return CoreError::missing(normalized.value());
    return std::move(normalized).value();
}

Result<std::string> resolve_folder(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto kind = state.store->kind(normalized.value());
    if (kind == PathKind::Missing)
        return CoreError::missing(normalized.value());
    if (kind != PathKind::Folder)
        return CoreError::not_folder(normalized.value());
    return std::move(normalized).value();
}

std::vector<std::string> review_paths(ProjectState& state)
{
    // The paths are copied so that the reviews guard is released on return and isn't held while a
    // folder is read. Their order is kept, as to_entries searches them by halves.
    auto guard = lock_reviews(state);
    std::vector<std::string> paths;
    paths.reserve(guard.baselines().size());
    for (auto const& item : guard.baselines())
        paths.push_back(item.first);
    return paths;
}

// Expects a folder path that resolve_folder has already accepted. Marks and type are passed in, so
// a caller can reuse one set of marks for several folders.
Result<std::vector<Entry>> list_resolved_folder(ProjectState& state, std::string const& folder,
    TypedFolder typed, std::vector<std::string> const& review_paths, ListingOrder order)
{
    auto raw = state.store->list(folder);
    if (!raw.ok())
        return io_error_to_core(raw.error());
    auto entries = to_entries(folder, typed, review_paths, *state.store, raw.value());
    if (order == ListingOrder::Shown)
        sort_listing(entries);
    return entries;
}

Result<std::vector<Entry>> list_folder(ProjectState& state, std::string_view path)
{
    auto folder = resolve_folder(state, path);
    if (!folder.ok())
        return folder.error();
    // Timeline and recording folders alike count as typed, which hides their metadata.json.
    auto typed = folder_kind(*state.store, folder.value()) ? TypedFolder::Yes : TypedFolder::No;
    auto marks = review_paths(state);
    return list_resolved_folder(state, folder.value(), typed, marks);
}

}

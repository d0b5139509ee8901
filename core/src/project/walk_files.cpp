#include "project/walk_files.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/project.h"

#include <algorithm>
#include <string>

namespace tarnwick {

namespace {

bool inside_archive(std::string const& path)
{
    return path.size() > ARCHIVE_FOLDER.size() && path.starts_with(ARCHIVE_FOLDER) && path[ARCHIVE_FOLDER.size()] == '/';
}

bool is_included(Entry const& entry, IncludeHidden include_hidden, IncludeArchive include_archive)
{
    bool archive_allowed = include_archive == IncludeArchive::Yes;
    if (!entry.hidden)
        return !inside_archive(entry.path) || archive_allowed;
    if (entry.path == ARCHIVE_FOLDER)
        return archive_allowed;
    if (include_hidden == IncludeHidden::No)
        return false;
    return !inside_archive(entry.path) || archive_allowed;
}

struct Pending {
    std::string path;
    TypedFolder typed;
    std::uint64_t level;
};

}

Result<std::vector<Entry>> walk_files(ProjectState& state, std::string_view start,
    std::uint64_t max_levels, IncludeHidden include_hidden, IncludeArchive include_archive)
{
    auto folder = resolve_folder(state, start);
    if (!folder.ok())
        return folder.error();
    // One copy of the review marks serves the whole walk: taking the reviews
    // lock and checking every baseline again for each folder would cost a
    // store lookup per baseline per folder.
    auto marks = review_paths(state);
    auto typed = folder_kind(*state.store, folder.value()) ? TypedFolder::Yes : TypedFolder::No;

    std::vector<Entry> result;
    std::vector<Pending> stack;
    stack.push_back({ std::move(folder).value(), typed, 1 });
    while (!stack.empty()) {
        auto pending = std::move(stack.back());
        stack.pop_back();
        auto listing = list_resolved_folder(state, pending.path, pending.typed, marks);
        if (!listing.ok())
            return listing.error();
        for (auto& entry : listing.value()) {
            if (!is_included(entry, include_hidden, include_archive))
                continue;
            if (entry.kind != EntryKind::File && pending.level < max_levels) {
                auto entry_typed = entry.kind == EntryKind::Folder ? TypedFolder::No : TypedFolder::Yes;
                stack.push_back({ entry.path, entry_typed, pending.level + 1 });
            }
            result.push_back(std::move(entry));
        }
    }
    std::stable_sort(result.begin(), result.end(), [](Entry const& a, Entry const& b) { return a.path < b.path; });
    return result;
}

}

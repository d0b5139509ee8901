#include "services/file_operations.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/make_folder.h"
#include "project/move_entry.h"
#include "project/outside_archive.h"
#include "project/project.h"
#include "store/store_names.h"
#include "util/ascii.h"
#include "util/white_space.h"

#include <utility>

namespace tarnwick {

namespace {

// The normalised path of an existing item other than the project folder and
// the archive folder: the checks rename, move and duplicate share.
Result<std::string> movable_path(ProjectState& state, std::string_view requested)
{
    auto path = resolve_existing(state, requested);
    if (!path.ok())
        return path;
    if (path.value().empty())
        return CoreError::project_root();
    if (path.value() == archive_folder)
        return CoreError::archive_root();
    return std::move(path).value();
}

// A store that ignores letter case reports "notes.md" as existing when only
// "Notes.md" is there; a folder listing still spells each name once, as
// made. So an entry spelled exactly like the new name is another item, and
// taking its name would replace it on a file system that tells case apart.
bool another_item_has_name(Store const& store, std::string_view folder, std::string_view name)
{
    auto entries = store.list(folder);
    // Without a listing, let the store's own rename judge: it refuses any
    // existing target that is not the source itself.
    if (!entries.ok())
        return false;
    for (auto const& entry : entries.value()) {
        if (entry.name == name)
            return true;
    }
    return false;
}

}

std::string copy_name(std::string_view name, std::uint64_t n)
{
    auto [stem, extension] = split_extension(name);
    std::string copy(stem);
    copy += " copy";
    if (n >= 2) {
        copy += ' ';
        copy += std::to_string(n);
    }
    copy.append(extension);
    return copy;
}

Result<std::string> rename_entry(ProjectState& state, std::string_view requested, std::string_view name)
{
    auto path = movable_path(state, requested);
    if (!path.ok())
        return path;
    if (auto usable = check_name(name); !usable.ok())
        return CoreError(usable.error());
    auto const& old_path = path.value();
    auto new_name = trim_white_space(name);
    auto folder = parent_rel(old_path);
    auto new_path = join_rel(folder, new_name);
    if (new_path == old_path)
        return path;
    if (auto allowed = check_outside_archive(new_path); !allowed.ok())
        return allowed.error();
    if (state.store->kind(new_path) != PathKind::Missing) {
        if (!equals_ignoring_ascii_case(new_path, old_path))
            return CoreError::exists(new_path);
        if (another_item_has_name(*state.store, folder, new_name))
            return CoreError::exists(new_path);
    }
    if (auto renamed = rename_carrying(state, old_path, new_path); !renamed.ok())
        return renamed.error();
    return new_path;
}

Result<std::string> move_entry(ProjectState& state, std::string_view requested, std::string_view folder)
{
    auto path = movable_path(state, requested);
    if (!path.ok())
        return path;
    auto destination = resolve_folder(state, folder);
    if (!destination.ok())
        return destination.error();
    auto const& old_path = path.value();
    auto const& into = destination.value();
    if (is_at_or_under(into, old_path))
        return CoreError::into_itself();
    if (parent_rel(old_path) == into)
        return path;
    auto name = file_name_of(old_path);
    if (auto allowed = check_outside_archive(join_rel(into, name)); !allowed.ok())
        return allowed.error();
    auto new_path = join_rel(into, unique_name(*state.store, into, name));
    if (auto renamed = rename_carrying(state, old_path, new_path); !renamed.ok())
        return renamed.error();
    return new_path;
}

Result<std::string> duplicate_entry(ProjectState& state, std::string_view requested)
{
    auto path = movable_path(state, requested);
    if (!path.ok())
        return path;
    Store const& store = *state.store;
    auto folder = parent_rel(path.value());
    auto name = file_name_of(path.value());
    auto copy = copy_name(name, 1);
    for (std::uint64_t n = 2; exists_in_folder(store, folder, copy); ++n)
        copy = copy_name(name, n);
    auto copy_path = join_rel(folder, copy);
    if (auto allowed = check_outside_archive(copy_path); !allowed.ok())
        return allowed.error();
    if (auto copied = store.copy(path.value(), copy_path); !copied.ok())
        return io_error_to_core(copied.error());
    return copy_path;
}

}

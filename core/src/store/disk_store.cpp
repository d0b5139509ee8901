#include "store/disk_store.h"

#include "atomic_file.h"
#include "file_io.h"
#include "file_system.h"
#include "store/link_guard.h"
#include "store/os_io_error.h"
#include "store/store_names.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <unistd.h>

namespace tarnwick {

using platform::FileType;

namespace {

// Every write gets a temporary name of its own: the process id keeps
// processes apart and the counter keeps two writes of one process apart,
// so each rename installs one whole file. A name that is taken (a leftover
// of an earlier process that had our id) makes way for the next number.
std::uint64_t next_temp_number()
{
    static std::atomic<std::uint64_t> counter { 0 };
    return counter.fetch_add(1, std::memory_order_relaxed);
}

// Project files are many and rewritten often; they are not flushed one by one.
platform::AtomicFileOptions store_write_options(std::string const& name)
{
    platform::AtomicFileOptions options;
    options.durability = platform::Durability::NoFlush;
    options.taken = platform::TakenName::TryNext;
    options.temporary_name = [name](std::uint64_t) {
        return "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(next_temp_number()) + ".tmp";
    };
    return options;
}

// The same entry named twice: the same path, or another spelling of it on
// a disk that ignores letter case. Two hard links of one file are two
// entries (renaming one onto the other would silently do nothing), and
// folders cannot be hard linked.
bool is_same_entry(std::string const& source_path, platform::FileInfo const& source, std::string const& target_path,
    platform::FileInfo const& target)
{
    if (!source.same_file_as(target))
        return false;
    return source_path == target_path || source.type == FileType::Folder || source.link_count <= 1;
}

// The system answers "File exists" or "Not a directory" when a file stands
// where a folder of the path is to be made; the store names that file, as
// a project path, as the memory store does.
IoError folder_making_error(std::string const& root, std::string const& folder, platform::OsError error)
{
    if (error.code != EEXIST && error.code != ENOTDIR)
        return io_error_from(error);
    if (folder.size() <= root.size() || folder.compare(0, root.size(), root) != 0)
        return io_error_from(error);
    for (auto end = folder.find('/', root.size() + 1);; end = folder.find('/', end + 1)) {
        auto prefix = folder.substr(0, end);
        auto info = platform::own_metadata(prefix);
        if (info.ok() && info.value().type != FileType::Folder)
            return IoError::is_a_file(prefix.substr(root.size() + (root.back() == '/' ? 0 : 1)));
        if (end == std::string::npos)
            return io_error_from(error);
    }
}

IoResult<void> create_folders(std::string const& root, std::string const& folder)
{
    auto made = platform::create_directories(folder);
    if (!made.ok())
        return folder_making_error(root, folder, made.error());
    return {};
}

IoResult<void> create_parent_of(std::string const& root, std::string const& path)
{
    auto parent = platform::parent_path(path);
    if (parent.empty())
        return {};
    return create_folders(root, parent);
}

// The path under the root for an open that refuses every link itself; none
// for a path with a ".." part (no normalised path has one), which is left
// to the guard: the direct open must not climb out of the root either.
std::optional<std::string> direct_path(std::string const& root, std::string_view path)
{
    for (std::size_t at = 0; at <= path.size();) {
        auto end = std::min(path.find('/', at), path.size());
        if (path.substr(at, end - at) == "..")
            return std::nullopt;
        at = end + 1;
    }
    return absolute_path(root, path);
}

// A direct open that met a link, or a system that cannot open that way: the
// link guard then walks the path and decides.
bool needs_guard(platform::OsError error)
{
    return error.code == ELOOP || error.code == ENOSYS;
}

// The store's view of a folder's entries: links only where they lead to a
// file inside the root, or nowhere (so that they can be removed).
std::vector<StoreEntry> store_entries(std::string const& root, std::string const& folder, std::vector<platform::ListedEntry> const& items)
{
    std::vector<StoreEntry> entries;
    entries.reserve(items.size());
    for (auto const& item : items) {
        if (item.type == FileType::Folder) {
            entries.push_back({ std::nullopt, item.name, false });
            continue;
        }
        if (item.type != FileType::Link) {
            entries.push_back({ item.size, item.name, true });
            continue;
        }
        auto path = platform::join_path(folder, item.name);
        if (link_target_is_inner_file(root, path)) {
            auto target = platform::followed_metadata(path);
            std::optional<std::uint64_t> size;
            if (target.ok())
                size = target.value().size;
            entries.push_back({ size, item.name, true });
            continue;
        }
        // A link to a folder or out of the project is left out; a broken
        // one shows as a file, so that it can still be removed.
        if (platform::followed_metadata(path).ok())
            continue;
        entries.push_back({ std::nullopt, item.name, true });
    }
    return entries;
}

// The system's own answer to moving or removing a folder in use; the root
// of the store is always in use by the store.
IoError root_in_use()
{
    return io_error_from(platform::OsError { EBUSY });
}

}

IoResult<std::shared_ptr<DiskStore>> open_folder_store(std::string_view path)
{
    auto canonical = platform::final_path(std::string(path));
    if (!canonical.ok())
        return io_error_from(canonical.error());
    auto info = platform::followed_metadata(canonical.value());
    if (!info.ok() || info.value().type != FileType::Folder)
        return IoError::not_a_folder(canonical.value());
    return std::shared_ptr<DiskStore>(new DiskStore(std::move(canonical.value())));
}

PathKind DiskStore::kind(std::string_view path) const
{
    auto followed = resolve_in_root(m_root, path, FollowLink::Yes);
    if (followed.ok()) {
        auto info = platform::followed_metadata(followed.value());
        if (!info.ok())
            return PathKind::Missing;
        return info.value().type == FileType::Folder ? PathKind::Folder : PathKind::File;
    }
    auto own = resolve_in_root(m_root, path, FollowLink::No);
    if (!own.ok())
        return PathKind::Missing;
    return platform::own_metadata(own.value()).ok() ? PathKind::File : PathKind::Missing;
}

IoResult<std::vector<StoreEntry>> DiskStore::list(std::string_view folder) const
{
    // Listing is what a walk of the whole project does thousands of times:
    // a folder reached without any link is opened in one step and its
    // entries are looked at from the open folder. Only a path with a link
    // on it takes the guard's walk part by part, which decides it.
    if (auto direct_folder = direct_path(m_root, folder)) {
        auto direct = platform::list_directory_without_links(*direct_folder);
        if (direct.ok())
            return store_entries(m_root, *direct_folder, direct.value());
        if (!needs_guard(direct.error()))
            return io_error_from(direct.error());
    }

    auto resolved = resolve_in_root(m_root, folder, FollowLink::Yes);
    if (!resolved.ok())
        return resolved.error();
    auto listing = platform::list_directory(resolved.value());
    if (!listing.ok())
        return io_error_from(listing.error());
    std::vector<platform::ListedEntry> items;
    items.reserve(listing.value().size());
    for (auto const& item : listing.value()) {
        auto own = platform::own_metadata(platform::join_path(resolved.value(), item.name));
        // An entry removed between reading the folder and looking at it
        // (another writer's temporary file, say) is simply not there.
        if (!own.ok() && own.error().code == ENOENT)
            continue;
        if (!own.ok())
            return io_error_from(own.error());
        items.push_back({ item.name, own.value().type, own.value().size });
    }
    return store_entries(m_root, resolved.value(), items);
}

IoResult<std::string> DiskStore::read(std::string_view path) const
{
    // As for listing: without a link on the way, one open decides.
    if (auto direct_file = direct_path(m_root, path)) {
        auto direct = platform::read_file_without_links(*direct_file);
        if (direct.ok() || !needs_guard(direct.error()))
            return io_result_from(std::move(direct));
    }

    auto resolved = resolve_in_root(m_root, path, FollowLink::Yes);
    if (!resolved.ok())
        return resolved.error();
    return io_result_from(platform::read_file(resolved.value()));
}

IoResult<void> DiskStore::write(std::string_view path, std::string_view bytes) const
{
    // A final link leads to a file of the project: that file takes the
    // bytes, as reading the link gave its bytes, and the link stays a link.
    auto resolved = resolve_in_root(m_root, path, FollowLink::ToTarget);
    if (!resolved.ok())
        return resolved.error();
    auto const& target = resolved.value();
    // The root is a folder, and its temporary sibling would lie outside it.
    if (target == m_root)
        return io_error_from(platform::OsError { EISDIR });
    auto made = create_folders(m_root, platform::parent_path(target));
    if (!made.ok())
        return made;
    return io_result_from(platform::write_file_atomically(target, bytes, store_write_options(platform::base_name(target))));
}

IoResult<void> DiskStore::create_dir_all(std::string_view path) const
{
    auto resolved = resolve_in_root(m_root, path, FollowLink::Yes);
    if (!resolved.ok())
        return resolved.error();
    return create_folders(m_root, resolved.value());
}

IoResult<void> DiskStore::rename(std::string_view from, std::string_view to) const
{
    auto source = resolve_in_root(m_root, from, FollowLink::No);
    if (!source.ok())
        return source.error();
    auto target = resolve_in_root(m_root, to, FollowLink::Yes);
    if (!target.ok())
        return target.error();
    if (source.value() == m_root)
        return root_in_use();

    auto target_info = platform::own_metadata(target.value());
    if (target_info.ok()) {
        auto source_info = platform::own_metadata(source.value());
        if (!source_info.ok() || !is_same_entry(source.value(), source_info.value(), target.value(), target_info.value()))
            return IoError::already_exists(target.value());
        return io_result_from(platform::rename_replacing(source.value(), target.value()));
    }

    auto made = create_parent_of(m_root, target.value());
    if (!made.ok())
        return made;
    auto renamed = platform::rename_no_replace(source.value(), target.value());
    if (renamed.ok())
        return {};
    if (renamed.error().code == EEXIST)
        return IoError::already_exists(target.value());
    return io_error_from(renamed.error());
}

IoResult<void> DiskStore::copy(std::string_view from, std::string_view to) const
{
    auto source = resolve_in_root(m_root, from, FollowLink::Yes);
    if (!source.ok())
        return source.error();
    auto target = resolve_in_root(m_root, to, FollowLink::Yes);
    if (!target.ok())
        return target.error();
    if (platform::own_metadata(target.value()).ok())
        return IoError::already_exists(target.value());
    auto made = create_parent_of(m_root, target.value());
    if (!made.ok())
        return made;
    // The guard let a final link through only because it leads to a file
    // inside the project: copy that file. Links met further down a folder
    // being copied are still skipped.
    auto own = platform::own_metadata(source.value());
    if (own.ok() && own.value().type == FileType::Link)
        return io_result_from(platform::copy_file(source.value(), target.value()));
    return copy_tree_in_store(source.value(), target.value());
}

IoResult<void> DiskStore::remove(std::string_view path) const
{
    auto resolved = resolve_in_root(m_root, path, FollowLink::No);
    if (!resolved.ok())
        return resolved.error();
    // Removing the whole project is never a store operation.
    if (resolved.value() == m_root)
        return root_in_use();
    return io_result_from(platform::remove_tree(resolved.value()));
}

std::optional<std::int64_t> DiskStore::modified(std::string_view path) const
{
    auto resolved = resolve_in_root(m_root, path, FollowLink::Yes);
    if (!resolved.ok())
        return std::nullopt;
    auto info = platform::followed_metadata(resolved.value());
    if (!info.ok())
        return std::nullopt;
    auto seconds = info.value().modified_seconds;
    if (seconds < 0)
        return std::nullopt;
    return seconds * 1000 + info.value().modified_nanoseconds / 1000000;
}

std::optional<FolderStamp> DiskStore::settled_stamp(std::string_view folder) const
{
    using namespace std::chrono;
    // Read before the folder is looked at: a change after the look is
    // stamped no earlier than this, less the coarse clock's tick (a few
    // milliseconds) the system stamps with.
    auto const before = system_clock::now().time_since_epoch();
    auto direct = direct_path(m_root, folder);
    if (!direct)
        return std::nullopt;
    auto info = platform::folder_metadata_without_links(*direct);
    if (!info.ok() && info.error().code == ENOSYS) {
        auto resolved = resolve_in_root(m_root, folder, FollowLink::No);
        if (!resolved.ok())
            return std::nullopt;
        info = platform::own_metadata(resolved.value());
    }
    if (!info.ok() || info.value().type != FileType::Folder)
        return std::nullopt;
    auto const& found = info.value();
    // A disk that keeps whole seconds (or two) shows no nanoseconds; one
    // that keeps finer times may still round them to 10 ms.
    auto const margin = found.changed_nanoseconds == 0 ? milliseconds(2500) : milliseconds(20);
    auto const changed = seconds(found.changed_seconds) + nanoseconds(found.changed_nanoseconds);
    if (changed >= before - margin)
        return std::nullopt;
    return FolderStamp { found.device, found.inode, found.changed_seconds, found.changed_nanoseconds };
}

IoResult<FolderRemoved> DiskStore::remove_empty_folder(std::string_view path) const
{
    auto resolved = resolve_in_root(m_root, path, FollowLink::No);
    if (!resolved.ok())
        return resolved.error();
    if (resolved.value() == m_root)
        return FolderRemoved::NotEmpty;
    auto removed = platform::remove_directory(resolved.value());
    if (removed.ok())
        return FolderRemoved::Yes;
    if (removed.error().code == ENOTEMPTY || removed.error().code == EEXIST)
        return FolderRemoved::NotEmpty;
    return io_error_from(removed.error());
}

std::optional<std::string> DiskStore::linked_file(std::string_view path) const
{
    auto own = resolve_in_root(m_root, path, FollowLink::No);
    if (!own.ok())
        return std::nullopt;
    auto info = platform::own_metadata(own.value());
    if (!info.ok() || info.value().type != FileType::Link)
        return std::nullopt;
    auto target = inner_file_of_link(m_root, own.value());
    if (!target)
        return std::nullopt;
    return target->substr(m_root.size() + (m_root.back() == '/' ? 0 : 1));
}

}

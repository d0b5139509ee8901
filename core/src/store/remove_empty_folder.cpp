#include "store/remove_empty_folder.h"

#include "file_system.h"
#include "store/disk_store.h"
#include "store/link_guard.h"
#include "store/os_io_error.h"

#include <cerrno>

namespace tarnwick {

IoResult<FolderRemoved> remove_empty_folder(Store const& store, std::string_view path)
{
    // The store interface has no "remove if empty"; only the disk store can
    // see what its listing hides, so it is asked directly.
    if (auto const* disk = dynamic_cast<DiskStore const*>(&store)) {
        auto resolved = resolve_in_root(disk->root(), path, FollowLink::No);
        if (!resolved.ok())
            return resolved.error();
        if (resolved.value() == disk->root())
            return FolderRemoved::NotEmpty;
        auto removed = platform::remove_directory(resolved.value());
        if (removed.ok())
            return FolderRemoved::Yes;
        if (removed.error().code == ENOTEMPTY || removed.error().code == EEXIST)
            return FolderRemoved::NotEmpty;
        return io_error_from(removed.error());
    }

    auto listing = store.list(path);
    if (!listing.ok())
        return listing.error();
    if (!listing.value().empty())
        return FolderRemoved::NotEmpty;
    auto removed = store.remove(path);
    if (!removed.ok())
        return removed.error();
    return FolderRemoved::Yes;
}

}

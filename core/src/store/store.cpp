#include "store/store.h"

namespace tarnwick {

IoResult<FolderRemoved> Store::remove_empty_folder(std::string_view path) const
{
    if (path.empty())
        return FolderRemoved::NotEmpty;
    auto listing = list(path);
    if (!listing.ok())
        return listing.error();
    if (!listing.value().empty())
        return FolderRemoved::NotEmpty;
    auto removed = remove(path);
    if (!removed.ok())
        return removed.error();
    return FolderRemoved::Yes;
}

std::optional<FolderStamp> Store::settled_stamp(std::string_view) const
{
    return std::nullopt;
}

std::optional<std::string> Store::linked_file(std::string_view) const
{
    return std::nullopt;
}

}

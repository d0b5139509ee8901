#include "store/folder_copy.h"

#include "file_io.h"
#include "file_system.h"
#include "store/os_io_error.h"

#include <optional>

namespace tarnwick {

using platform::FileType;

namespace {

// The folder a copy is writing into. A folder copied into itself meets its
// own new copy while walking the source; that one is never entered, or the
// copy would go on without end.
struct CopyTarget {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };

    bool is(std::string const& path) const
    {
        auto info = platform::own_metadata(path);
        return info.ok() && info.value().device == device && info.value().inode == inode;
    }
};

std::optional<CopyTarget> identify(std::string const& folder)
{
    auto info = platform::own_metadata(folder);
    if (!info.ok())
        return std::nullopt;
    return CopyTarget { info.value().device, info.value().inode };
}

IoResult<void> copy_tree(std::string const& source, std::string const& target, std::optional<CopyTarget>& top)
{
    auto info = platform::own_metadata(source);
    if (!info.ok())
        return io_error_from(info.error(), source);
    auto type = info.value().type;
    // A link is never copied (it could lead anywhere); neither is a device,
    // pipe or socket, which has no content to copy.
    if (type == FileType::Link || type == FileType::Other)
        return {};
    if (type == FileType::File)
        return io_result_from(platform::copy_file(source, target), target);

    auto made = platform::create_directory(target);
    if (!made.ok())
        return io_error_from(made.error(), target);
    if (!top)
        top = identify(target);
    auto entries = platform::list_directory(source);
    if (!entries.ok())
        return io_error_from(entries.error(), source);
    for (auto const& entry : entries.value()) {
        auto from = platform::join_path(source, entry.name);
        if (entry.type == FileType::Folder && top && top->is(from))
            continue;
        auto copied = copy_tree(from, platform::join_path(target, entry.name), top);
        if (!copied.ok())
            return copied;
    }
    return {};
}

IoResult<void> merge_folder(std::string const& source, std::string const& target, std::optional<CopyTarget> const& top)
{
    auto made = platform::create_directories(target);
    if (!made.ok())
        return io_error_from(made.error(), target);
    auto entries = platform::list_directory(source);
    if (!entries.ok())
        return io_error_from(entries.error(), source);
    auto const& outer = top ? top : identify(target);
    for (auto const& entry : entries.value()) {
        auto from = platform::join_path(source, entry.name);
        auto to = platform::join_path(target, entry.name);
        if (entry.type == FileType::Folder) {
            if (outer && outer->is(from))
                continue;
            auto copied = merge_folder(from, to, outer);
            if (!copied.ok())
                return copied;
            continue;
        }
        // A socket (the running program listens on one in its
        // configuration folder) has nothing to copy; its listener makes it
        // again.
        if (entry.type == FileType::Other && platform::is_socket(from))
            continue;
        auto copied = platform::copy_file(from, to);
        if (!copied.ok())
            return io_error_from(copied.error(), to);
    }
    return {};
}

}

IoResult<void> copy_tree_in_store(std::string const& source, std::string const& target)
{
    std::optional<CopyTarget> top;
    return copy_tree(source, target, top);
}

IoResult<void> copy_folder_recursive(std::string const& source, std::string const& target)
{
    return merge_folder(source, target, std::nullopt);
}

}

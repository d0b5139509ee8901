#pragma once

// The store over a folder on disk. Every operation turns its project path
// into a file-system path through the link guard (`resolve_in_root`): a link
// inside a path is never a way into another folder, and a final link is
// followed only to a plain file inside the same root. Writes go to a
// temporary sibling and are renamed over the target, so readers see a whole
// old or a whole new file. Reads and listings first open the path in one
// step that refuses every link on it; only a path that holds a link takes
// the guard's walk, part by part, which then decides.

#include "error/io_error.h"
#include "store/folder_copy.h"
#include "store/link_guard.h"
#include "store/store.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class DiskStore final : public Store {
public:
    // The canonical file-system path of the folder (all links resolved).
    std::string const& root() const { return m_root; }

    PathKind kind(std::string_view path) const override;
    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override;
    IoResult<std::string> read(std::string_view path) const override;
    IoResult<void> write(std::string_view path, std::string_view bytes) const override;
    IoResult<void> create_dir_all(std::string_view path) const override;
    // Refuses an existing target unless it is the very file being renamed
    // (same device and inode: a change of letter case on a case-folding
    // disk, or the same path twice).
    IoResult<void> rename(std::string_view from, std::string_view to) const override;
    IoResult<void> copy(std::string_view from, std::string_view to) const override;
    IoResult<void> remove(std::string_view path) const override;
    std::optional<std::int64_t> modified(std::string_view path) const override;
    // rmdir(2) on the guarded path, so only a folder with no entry at all goes.
    IoResult<FolderRemoved> remove_empty_folder(std::string_view path) const override;
    std::optional<FolderStamp> settled_stamp(std::string_view folder) const override;
    std::optional<std::string> linked_file(std::string_view path) const override;

private:
    friend IoResult<std::shared_ptr<DiskStore>> open_folder_store(std::string_view path);
    explicit DiskStore(std::string root)
        : m_root(std::move(root))
    {
    }

    std::string m_root;
};

// A store over the canonical form of `path`. Fails with the system's error
// when the path cannot be resolved, and with "{canonical} is not a folder"
// when it is not a folder. The same folder always gives the same root text.
[[nodiscard]] IoResult<std::shared_ptr<DiskStore>> open_folder_store(std::string_view path);

}

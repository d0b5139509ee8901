#pragma once

// The interface through which every read and write of project content goes.
// Callers name locations by project path (paths/paths.h), never by
// file-system path, so the same code runs over a folder on disk or over
// content kept in memory.
//
// A store is shared (hold it as `StorePtr`) and called from several threads
// at once; every implementation is safe for concurrent calls.

#include "error/io_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

enum class PathKind {
    Folder = 0,
    File = 1,
    Missing = 2,
};

struct StoreEntry {
    // Present for a file; absent for a folder and for a link whose target
    // cannot be read.
    std::optional<std::uint64_t> size;
    // The entry's own name, without any folder part.
    std::string name;
    bool is_file { false };

    friend bool operator==(StoreEntry const&, StoreEntry const&) = default;
};

// A folder's identity and the time its entries last changed. The same
// stamp met again means no entry of the folder was added, removed or
// replaced in between.
struct FolderStamp {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    std::int64_t changed_seconds { 0 };
    std::int64_t changed_nanoseconds { 0 };

    friend bool operator==(FolderStamp const&, FolderStamp const&) = default;
};

enum class FolderRemoved {
    Yes,
    // Something is still inside; the folder was left as it is.
    NotEmpty,
};

// File contents are bytes; they are carried in a std::string because most of
// them are text and the JSON and page code take strings.
class Store {
public:
    virtual ~Store() = default;

    // Never fails: what cannot be found is Missing; the root is a Folder.
    [[nodiscard]] virtual PathKind kind(std::string_view path) const = 0;
    // One entry per child, in no promised order; never "." or "..".
    [[nodiscard]] virtual IoResult<std::vector<StoreEntry>> list(std::string_view folder) const = 0;
    [[nodiscard]] virtual IoResult<std::string> read(std::string_view path) const = 0;
    // Replaces the whole file (no reader sees part of it) and creates the
    // missing folders above it.
    [[nodiscard]] virtual IoResult<void> write(std::string_view path, std::string_view bytes) const = 0;
    // Creates the folder and its missing parents; an existing folder is fine.
    [[nodiscard]] virtual IoResult<void> create_dir_all(std::string_view path) const = 0;
    // Moves a file or a whole folder; refuses an existing target and creates
    // the missing folders above it.
    [[nodiscard]] virtual IoResult<void> rename(std::string_view from, std::string_view to) const = 0;
    // Copies a file or a whole folder; refuses an existing target and
    // creates the missing folders above it.
    [[nodiscard]] virtual IoResult<void> copy(std::string_view from, std::string_view to) const = 0;
    // Removes a file, or a folder with everything in it.
    [[nodiscard]] virtual IoResult<void> remove(std::string_view path) const = 0;
    // Last change in milliseconds since 1970-01-01 UTC; nothing when unknown.
    [[nodiscard]] virtual std::optional<std::int64_t> modified(std::string_view path) const = 0;

    // Removes a folder only when it is really empty. A listing leaves out
    // links to folders and links out of the project, so "the listing is
    // empty" does not mean "nothing is inside": removing such a folder with
    // remove() would take those links (and anything made meanwhile) with it.
    // A store that sees no more than its listing removes the folder when the
    // listing is empty (this default); the disk store asks the file system.
    // The root is never removed. Fails with the store's error otherwise (a
    // missing folder, a refused path, a file).
    [[nodiscard]] virtual IoResult<FolderRemoved> remove_empty_folder(std::string_view path) const;

    // The stamp of a folder reached without any link, once its last change
    // lies so far back that a later change cannot carry the same time;
    // nothing otherwise, and in a store that keeps no such times (this
    // default), so the caller looks at the entries themselves.
    [[nodiscard]] virtual std::optional<FolderStamp> settled_stamp(std::string_view folder) const;

    // The project path of the file that a final link at `path` leads to,
    // when reads and writes of `path` are reads and writes of that file;
    // nothing for every other path, and in a store without links (this
    // default).
    [[nodiscard]] virtual std::optional<std::string> linked_file(std::string_view path) const;
};

using StorePtr = std::shared_ptr<Store const>;

}

#pragma once

// Files, folders and links on the local disk. Paths are plain file-system
// paths. Every call answers the system's error number on failure.

#include "os_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::platform {

enum class FileType {
    File,
    Folder,
    Link,
    // Devices, sockets and pipes.
    Other,
};

struct FileInfo {
    FileType type { FileType::Other };
    std::uint64_t size { 0 };
    // Last modification, seconds and nanoseconds since 1970-01-01 UTC.
    std::int64_t modified_seconds { 0 };
    std::int64_t modified_nanoseconds { 0 };
    // Last change of the entry itself (its content, or a folder's entries),
    // which no one can set back: the inode change time.
    std::int64_t changed_seconds { 0 };
    std::int64_t changed_nanoseconds { 0 };
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    // The number of names (hard links) the entry has.
    std::uint64_t link_count { 0 };

    bool same_file_as(FileInfo const& other) const { return device == other.device && inode == other.inode; }
};

// The final path after every link is resolved (realpath).
[[nodiscard]] OsResult<std::string> final_path(std::string const& path);

// Metadata of the entry itself; a link answers FileType::Link (lstat).
[[nodiscard]] OsResult<FileInfo> own_metadata(std::string const& path);
// Metadata of what the path leads to, through every link (stat).
[[nodiscard]] OsResult<FileInfo> followed_metadata(std::string const& path);
// Metadata of a folder reached without any link on the way or at its end,
// in one walk of the path: ELOOP when there is a link, ENOTDIR when it is
// no folder, ENOSYS where the system cannot open that way.
[[nodiscard]] OsResult<FileInfo> folder_metadata_without_links(std::string const& path);

struct DirEntry {
    std::string name;
    // The entry's own type, as the listing or lstat reports it.
    FileType type { FileType::Other };
};

// The entries of a folder, without "." and "..", in the system's order.
[[nodiscard]] OsResult<std::vector<DirEntry>> list_directory(std::string const& path);

struct ListedEntry {
    std::string name;
    // The entry's own type (a link is a Link).
    FileType type { FileType::Other };
    // For files and other entries that are neither folders nor links.
    std::uint64_t size { 0 };
};

// The entries of the folder at `path` with their own types and sizes,
// looked at from the open folder (no path is walked again per entry). The
// folder is reached without following any link: a link anywhere on the
// path, the folder itself included, fails with ELOOP, as does a system
// without that kind of open (ENOSYS). Entries removed while the folder is
// read are left out.
[[nodiscard]] OsResult<std::vector<ListedEntry>> list_directory_without_links(std::string const& path);

// Whether `path` itself (not followed when a link) is a Unix-domain socket.
[[nodiscard]] bool is_socket(std::string const& path);

// Creates exactly this folder; fails with EEXIST when anything is there.
[[nodiscard]] OsResult<void> create_directory(std::string const& path);
// Creates the folder and every missing parent; an existing folder is fine.
[[nodiscard]] OsResult<void> create_directories(std::string const& path);

// Moves `from` to `to`, replacing a file at `to` (rename(2)).
[[nodiscard]] OsResult<void> rename_replacing(std::string const& from, std::string const& to);
// Moves `from` to `to`; fails with EEXIST when `to` exists, atomically
// (renameat2 with RENAME_NOREPLACE; a plain link-and-check where the file
// system lacks it is not attempted: the call then fails with EINVAL).
[[nodiscard]] OsResult<void> rename_no_replace(std::string const& from, std::string const& to);

// Removes a file or a link (never what the link leads to).
[[nodiscard]] OsResult<void> remove_file(std::string const& path);
// Removes an empty folder.
[[nodiscard]] OsResult<void> remove_directory(std::string const& path);
// Removes a file, a link, or a folder with everything in it; links inside
// are removed as links, never followed.
[[nodiscard]] OsResult<void> remove_tree(std::string const& path);

// The folder part of a path ("" when it has none), and the last part.
[[nodiscard]] std::string parent_path(std::string const& path);
[[nodiscard]] std::string base_name(std::string const& path);
// "{a}/{b}", without doubling a trailing '/' of a.
[[nodiscard]] std::string join_path(std::string const& a, std::string const& b);

}

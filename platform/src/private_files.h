#pragma once

// Writing files that may hold secrets (bearer tokens, the API keys in an
// agent's settings): folders made private, new files created exclusively
// with exact permission bits, and the link reading that lets a caller
// replace a file at the end of a chain of links.

#include "os_error.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tarnwick::platform {

struct FilePermissions {
    // Permission bits only (the lower 12 bits of st_mode).
    unsigned mode { 0600 };
    // The owner to hand the file to, when known; a change the process is
    // not allowed to make is skipped.
    std::optional<uid_t> owner;
    std::optional<gid_t> group;
};

// The permission bits and owner of what `path` leads to (links followed).
[[nodiscard]] OsResult<FilePermissions> permissions_of(std::string const& path);

// Creates the folder and every missing parent, each new one with mode
// 0700; folders that exist are left as they are.
[[nodiscard]] OsResult<void> create_private_directories(std::string const& path);

// Creates exactly this folder with mode 0700; fails with EEXIST when
// anything (a link included) is already at the path.
[[nodiscard]] OsResult<void> create_private_directory(std::string const& path);

// Creates `path` as a new file (fails with EEXIST when anything, a link
// included, is there), gives it `permissions` regardless of the umask,
// writes all of `bytes` (EINTR repeated; a write that takes nothing fails
// with EIO), flushes it to the disk and closes it. After a failure the
// file may remain: the caller removes it.
[[nodiscard]] OsResult<void> write_new_file_synced(std::string const& path, std::string_view bytes,
    FilePermissions const& permissions);

// Takes every permission of the group and of others away from the file at
// `path` (a link there is not followed: it fails with ELOOP), so a secret
// written before it was kept private becomes private. A file that is
// private already is left untouched.
[[nodiscard]] OsResult<void> restrict_to_owner(std::string const& path);

// The text a symbolic link holds (readlink), unchanged and unresolved.
[[nodiscard]] OsResult<std::string> read_link_target(std::string const& path);

}

#pragma once

// Reading, writing and copying whole files.

#include "os_error.h"

#include <string>
#include <string_view>

namespace tarnwick::platform {

// The whole file, through links.
[[nodiscard]] OsResult<std::string> read_file(std::string const& path);

// The whole file, reached without following any link: a link anywhere on
// the path, the file itself included, fails with ELOOP, as does a system
// without that kind of open (ENOSYS).
[[nodiscard]] OsResult<std::string> read_file_without_links(std::string const& path);

// Opens `path` with `flags` (O_CLOEXEC is added) without following any
// link on the way; answers the descriptor, or ELOOP for a link, ENOSYS
// where the system cannot open that way. The caller closes it.
[[nodiscard]] OsResult<int> open_without_links(std::string const& path, int flags);

enum class CreateMode {
    // Create or truncate.
    Truncate,
    // Fail with EEXIST when anything is at the path (O_EXCL; a link there
    // is not followed).
    Exclusive,
};

// Writes `bytes` as the whole content of the file at `path`.
[[nodiscard]] OsResult<void> write_file(std::string const& path, std::string_view bytes, CreateMode mode);

// Copies the content of `from` (through links) to `to`, creating or (with
// CreateMode::Truncate) replacing the file at `to`, and keeps the source's
// permission bits. A copy that fails part way leaves what it wrote.
[[nodiscard]] OsResult<void> copy_file(std::string const& from, std::string const& to,
    CreateMode mode = CreateMode::Truncate);

}

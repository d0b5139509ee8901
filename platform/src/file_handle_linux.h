#pragma once

// Internal to the platform layer's Linux sources: an owned descriptor, the
// write loop, and the one way a new file is created. Not for callers
// outside platform/.

#include "os_error.h"
#include "private_files.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(UniqueFd const&) = delete;
    UniqueFd& operator=(UniqueFd const&) = delete;
    ~UniqueFd();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Hands the descriptor over; this no longer closes it.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }
    // Closes now, so that a failure of close (a full disk on some file
    // systems) is reported.
    [[nodiscard]] OsResult<void> close();

private:
    int m_fd { -1 };
};

// Writes all of `bytes`, again after EINTR; a write that takes nothing
// fails with EIO.
[[nodiscard]] OsResult<void> write_all(int fd, std::string_view bytes);

// Creates `path` as a new file for writing: fails with EEXIST when
// anything, a link included, is there. With `permissions` the file gets
// exactly those bits, whatever the umask, and that owner where the process
// may hand it over; without, 0666 less the umask. A file made but not set
// up is removed again.
[[nodiscard]] OsResult<UniqueFd> create_new_file(std::string const& path,
    std::optional<FilePermissions> const& permissions);

}

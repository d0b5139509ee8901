#include "file_handle_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OsResult<void> UniqueFd::close()
{
    int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return last_os_error();
    return {};
}

OsResult<void> write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (written == 0)
            return OsError { EIO };
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

OsResult<UniqueFd> create_new_file(std::string const& path, std::optional<FilePermissions> const& permissions)
{
    // O_EXCL with O_CREAT never follows a link at the path; O_NOFOLLOW says
    // so once more.
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::open(path.c_str(), flags, permissions ? 0600 : 0666));
    if (!fd.valid())
        return last_os_error();
    if (!permissions)
        return fd;
    // The owner first: chown may clear set-id bits that fchmod then restores.
    if (permissions->owner || permissions->group) {
        uid_t owner = permissions->owner.value_or(static_cast<uid_t>(-1));
        gid_t group = permissions->group.value_or(static_cast<gid_t>(-1));
        if (::fchown(fd.get(), owner, group) != 0 && permissions->group)
            (void)::fchown(fd.get(), static_cast<uid_t>(-1), *permissions->group);
    }
    if (::fchmod(fd.get(), permissions->mode & 07777) != 0) {
        auto error = last_os_error();
        ::unlink(path.c_str());
        return error;
    }
    return fd;
}

}

#include "file_io.h"

#include "file_handle_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

// Copies through a buffer where the kernel cannot copy between the two.
OsResult<void> copy_by_buffer(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        auto got = ::read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (got == 0)
            return {};
        auto written = write_all(to, std::string_view(buffer, static_cast<std::size_t>(got)));
        if (!written.ok())
            return written;
    }
}

// Refuses anything but a plain file, and takes back the non-blocking open
// that kept a pipe's writer from holding the open up forever.
OsResult<int> keep_plain_file(int fd)
{
    struct stat st {};
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return OsError { error };
    }
    return fd;
}

// Opens a regular file for reading.
OsResult<int> open_plain_file(std::string const& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return last_os_error();
    return keep_plain_file(fd);
}

OsResult<std::string> read_opened(OsResult<int> opened)
{
    if (!opened.ok())
        return opened.error();
    UniqueFd fd(opened.value());
    struct stat st {};
    if (fstat(fd.get(), &st) != 0)
        return last_os_error();
    std::string content;
    if (st.st_size > 0)
        content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        auto got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}

OsResult<int> open_without_links(std::string const& path, int flags)
{
    open_how how {};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        auto fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        if (errno != EINTR && errno != EAGAIN)
            return last_os_error();
    }
}

OsResult<std::string> read_file(std::string const& path)
{
    return read_opened(open_plain_file(path));
}

OsResult<std::string> read_file_without_links(std::string const& path)
{
    auto opened = open_without_links(path, O_RDONLY | O_NONBLOCK);
    if (!opened.ok())
        return opened.error();
    return read_opened(keep_plain_file(opened.value()));
}

OsResult<void> write_file(std::string const& path, std::string_view bytes, CreateMode mode)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    UniqueFd fd(::open(path.c_str(), flags, 0666));
    if (!fd.valid())
        return last_os_error();
    auto written = write_all(fd.get(), bytes);
    if (!written.ok())
        return written;
    return fd.close();
}

OsResult<void> copy_file(std::string const& from, std::string const& to, CreateMode mode)
{
    auto opened = open_plain_file(from);
    if (!opened.ok())
        return opened.error();
    UniqueFd source(opened.value());
    struct stat st {};
    if (fstat(source.get(), &st) != 0)
        return last_os_error();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    UniqueFd target(::open(to.c_str(), flags, st.st_mode & 07777));
    if (!target.valid())
        return last_os_error();
    for (;;) {
        auto sent = ::sendfile(target.get(), source.get(), nullptr, 1 << 30);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EINVAL || errno == ENOSYS) {
                auto copied = copy_by_buffer(source.get(), target.get());
                if (!copied.ok())
                    return copied;
                break;
            }
            return last_os_error();
        }
        if (sent == 0)
            break;
    }
    if (fchmod(target.get(), st.st_mode & 07777) != 0)
        return last_os_error();
    return target.close();
}

}

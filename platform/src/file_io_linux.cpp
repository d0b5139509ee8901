#include "file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now, so that a failure of close (a full disk on some file
    // systems) is reported.
    OsResult<void> close()
    {
        int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return last_os_error();
        return {};
    }

private:
    int m_fd;
};

OsResult<void> write_all(int fd, char const* data, std::size_t size)
{
    while (size > 0) {
        auto written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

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
        auto written = write_all(to, buffer, static_cast<std::size_t>(got));
        if (!written.ok())
            return written;
    }
}

// Opens a regular file for reading. The open does not wait (a pipe's writer
// could keep it waiting forever) and anything but a plain file is refused.
OsResult<int> open_plain_file(std::string const& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return last_os_error();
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

}

OsResult<std::string> read_file(std::string const& path)
{
    auto opened = open_plain_file(path);
    if (!opened.ok())
        return opened.error();
    Fd fd(opened.value());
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

OsResult<void> write_file(std::string const& path, std::string_view bytes, CreateMode mode)
{
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    Fd fd(::open(path.c_str(), flags, 0666));
    if (!fd.valid())
        return last_os_error();
    auto written = write_all(fd.get(), bytes.data(), bytes.size());
    if (!written.ok())
        return written;
    return fd.close();
}

OsResult<void> copy_file(std::string const& from, std::string const& to, CreateMode mode)
{
    auto opened = open_plain_file(from);
    if (!opened.ok())
        return opened.error();
    Fd source(opened.value());
    struct stat st {};
    if (fstat(source.get(), &st) != 0)
        return last_os_error();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= mode == CreateMode::Exclusive ? O_EXCL : O_TRUNC;
    Fd target(::open(to.c_str(), flags, st.st_mode & 07777));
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

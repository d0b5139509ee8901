#include "private_files.h"

#include "file_handle_linux.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {

OsResult<FilePermissions> permissions_of(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return last_os_error();
    FilePermissions permissions;
    permissions.mode = info.st_mode & 07777;
    permissions.owner = info.st_uid;
    permissions.group = info.st_gid;
    return permissions;
}

OsResult<void> restrict_to_owner(std::string const& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return last_os_error();
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 07700) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        return OsError { error };
    return {};
}

OsResult<void> create_private_directory(std::string const& path)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        return last_os_error();
    return {};
}

OsResult<void> create_private_directories(std::string const& path)
{
    if (path.empty())
        return {};
    // Walk down from the first missing ancestor so every folder we make
    // gets 0700, rather than whatever the umask leaves of 0777.
    std::vector<std::string> missing;
    std::string current = path;
    while (!current.empty()) {
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return OsError { ENOTDIR };
            break;
        }
        if (errno != ENOENT)
            return last_os_error();
        missing.push_back(current);
        auto slash = current.find_last_of('/');
        while (slash != std::string::npos && slash > 0 && current[slash - 1] == '/')
            --slash;
        if (slash == std::string::npos || slash == 0)
            break;
        current.resize(slash);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) == 0)
            continue;
        if (errno == EEXIST) {
            struct stat info {};
            if (::stat(it->c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            return OsError { EEXIST };
        }
        return last_os_error();
    }
    return {};
}

OsResult<void> write_new_file_synced(std::string const& path, std::string_view bytes, FilePermissions const& permissions)
{
    auto created = create_new_file(path, permissions);
    if (!created.ok())
        return created.error();
    auto& fd = created.value();
    if (auto written = write_all(fd.get(), bytes); !written.ok())
        return written;
    if (::fsync(fd.get()) != 0)
        return last_os_error();
    return fd.close();
}

OsResult<std::string> read_link_target(std::string const& path)
{
    std::string buffer(256, '\0');
    while (true) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return last_os_error();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}

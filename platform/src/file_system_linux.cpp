#include "file_system.h"

#include "file_io.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

FileType type_of(mode_t mode)
{
    if (S_ISLNK(mode))
        return FileType::Link;
    if (S_ISDIR(mode))
        return FileType::Folder;
    if (S_ISREG(mode))
        return FileType::File;
    return FileType::Other;
}

FileInfo info_of(struct stat const& st)
{
    FileInfo info;
    info.type = type_of(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modified_seconds = st.st_mtim.tv_sec;
    info.modified_nanoseconds = st.st_mtim.tv_nsec;
    info.changed_seconds = st.st_ctim.tv_sec;
    info.changed_nanoseconds = st.st_ctim.tv_nsec;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.link_count = st.st_nlink;
    return info;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The head of each record getdents64 fills in (glibc declares no type for
// it); the name, ending in NUL, follows the type byte.
struct DirentHead {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};
constexpr std::size_t dirent_name_offset = offsetof(DirentHead, type) + 1;

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(Descriptor const&) = delete;
    Descriptor& operator=(Descriptor const&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}

OsResult<std::string> final_path(std::string const& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return last_os_error();
    return std::string(resolved.get());
}

OsResult<FileInfo> own_metadata(std::string const& path)
{
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return last_os_error();
    return info_of(st);
}

OsResult<FileInfo> folder_metadata_without_links(std::string const& path)
{
    auto opened = open_without_links(path, O_PATH | O_DIRECTORY);
    if (!opened.ok())
        return opened.error();
    struct stat st {};
    bool const read = fstat(opened.value(), &st) == 0;
    auto error = last_os_error();
    ::close(opened.value());
    if (!read)
        return error;
    return info_of(st);
}

OsResult<FileInfo> followed_metadata(std::string const& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return last_os_error();
    return info_of(st);
}

OsResult<std::vector<DirEntry>> list_directory(std::string const& path)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    if (!dir)
        return last_os_error();
    std::vector<DirEntry> entries;
    for (;;) {
        errno = 0;
        auto* entry = readdir(dir.get());
        if (!entry) {
            if (errno != 0)
                return last_os_error();
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        DirEntry item { name, FileType::Other };
        switch (entry->d_type) {
        case DT_REG:
            item.type = FileType::File;
            break;
        case DT_DIR:
            item.type = FileType::Folder;
            break;
        case DT_LNK:
            item.type = FileType::Link;
            break;
        case DT_UNKNOWN: {
            auto info = own_metadata(join_path(path, name));
            if (!info.ok() && info.error().code == ENOENT)
                continue; // removed while the folder was being read
            if (!info.ok())
                return info.error();
            item.type = info.value().type;
            break;
        }
        default:
            break;
        }
        entries.push_back(std::move(item));
    }
    return entries;
}

OsResult<std::vector<ListedEntry>> list_directory_without_links(std::string const& path)
{
    auto opened = open_without_links(path, O_RDONLY | O_DIRECTORY);
    if (!opened.ok())
        return opened.error();
    Descriptor folder(opened.value());
    std::vector<ListedEntry> entries;
    // getdents64 straight into a buffer: the folder is already open, and a
    // walk reads thousands of them.
    alignas(DirentHead) char buffer[32 * 1024];
    for (;;) {
        auto got = ::syscall(SYS_getdents64, folder.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        if (got == 0)
            break;
        for (long at = 0; at < got;) {
            DirentHead head {};
            std::memcpy(&head, buffer + at, sizeof head);
            char const* raw_name = buffer + at + dirent_name_offset;
            at += head.length;
            std::string_view name = raw_name;
            if (name == "." || name == "..")
                continue;
            // Folders and links need no look of their own; what else has
            // a size, looked up from the open folder rather than by path.
            if (head.type == DT_DIR) {
                entries.push_back({ std::string(name), FileType::Folder, 0 });
                continue;
            }
            if (head.type == DT_LNK) {
                entries.push_back({ std::string(name), FileType::Link, 0 });
                continue;
            }
            struct stat st {};
            if (fstatat(folder.get(), raw_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // removed while the folder was being read
                return last_os_error();
            }
            entries.push_back({ std::string(name), type_of(st.st_mode), static_cast<std::uint64_t>(st.st_size) });
        }
    }
    return entries;
}

OsResult<void> create_directory(std::string const& path)
{
    if (mkdir(path.c_str(), 0777) != 0)
        return last_os_error();
    return {};
}

bool is_socket(std::string const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

OsResult<void> create_directories(std::string const& path)
{
    if (path.empty())
        return {};
    auto info = followed_metadata(path);
    if (info.ok()) {
        if (info.value().type == FileType::Folder)
            return {};
        return OsError { EEXIST };
    }
    auto parent = parent_path(path);
    if (!parent.empty() && parent != path) {
        auto made = create_directories(parent);
        if (!made.ok())
            return made;
    }
    if (mkdir(path.c_str(), 0777) == 0)
        return {};
    auto error = last_os_error();
    // Another thread or process may have made it in the meantime.
    if (error.code == EEXIST) {
        auto again = followed_metadata(path);
        if (again.ok() && again.value().type == FileType::Folder)
            return {};
    }
    return error;
}

OsResult<void> rename_replacing(std::string const& from, std::string const& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return last_os_error();
    return {};
}

OsResult<void> rename_no_replace(std::string const& from, std::string const& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return last_os_error();
    return {};
}

OsResult<void> remove_file(std::string const& path)
{
    if (unlink(path.c_str()) != 0)
        return last_os_error();
    return {};
}

OsResult<void> remove_directory(std::string const& path)
{
    if (rmdir(path.c_str()) != 0)
        return last_os_error();
    return {};
}

OsResult<void> remove_tree(std::string const& path)
{
    auto info = own_metadata(path);
    if (!info.ok())
        return info.error();
    if (info.value().type != FileType::Folder)
        return remove_file(path);
    auto entries = list_directory(path);
    if (!entries.ok())
        return entries.error();
    for (auto const& entry : entries.value()) {
        auto removed = remove_tree(join_path(path, entry.name));
        if (!removed.ok())
            return removed;
    }
    return remove_directory(path);
}

std::string parent_path(std::string const& path)
{
    auto end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    auto slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return {};
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string base_name(std::string const& path)
{
    auto end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    auto slash = path.rfind('/', end - 1);
    if (slash == std::string::npos)
        return path.substr(0, end);
    return path.substr(slash + 1, end - slash - 1);
}

std::string join_path(std::string const& a, std::string const& b)
{
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}

}

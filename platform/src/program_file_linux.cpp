#include "program_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::platform {

std::string program_file_name(std::string_view program)
{
    return std::string(program);
}

bool is_program_file(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

OsResult<void> make_owner_executable(std::string const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return last_os_error();
    if (::chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0)
        return last_os_error();
    return {};
}

std::string join_sub_folder(std::string_view folder, std::string_view sub_folder)
{
    std::string joined(folder);
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    for (char c : sub_folder)
        joined += c == '\\' ? '/' : c;
    return joined;
}

}

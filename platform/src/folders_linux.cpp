#include "folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {

namespace {

// An absolute path from the environment, or nothing.
std::string absolute_variable(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::string home_child(char const* child)
{
    auto home = home_folder();
    if (home.empty() || home.back() != '/')
        home += '/';
    return home + child;
}

}

std::string home_folder()
{
    auto home = absolute_variable("HOME");
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string config_home()
{
    auto folder = absolute_variable("XDG_CONFIG_HOME");
    return folder.empty() ? home_child(".config") : folder;
}

std::string data_home()
{
    auto folder = absolute_variable("XDG_DATA_HOME");
    return folder.empty() ? home_child(".local/share") : folder;
}

std::string cache_home()
{
    auto folder = absolute_variable("XDG_CACHE_HOME");
    return folder.empty() ? home_child(".cache") : folder;
}

std::string temp_folder()
{
    auto folder = absolute_variable("TMPDIR");
    return folder.empty() ? std::string("/tmp") : folder;
}

}

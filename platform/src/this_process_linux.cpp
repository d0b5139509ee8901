#include "this_process.h"

#include <cerrno>
#include <climits>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {

OsResult<std::string> current_executable_path()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        auto length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return last_os_error();
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

pid_t current_process_id()
{
    return ::getpid();
}

bool process_exists(pid_t id)
{
    return id > 0 && (::kill(id, 0) == 0 || errno == EPERM);
}

}

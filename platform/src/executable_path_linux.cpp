#include "executable_path.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {

OsResult<std::string> executable_path()
{
    std::vector<char> buffer(PATH_MAX);
    while (true) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return last_os_error();
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

}

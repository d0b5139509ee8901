#include "os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace tarnwick::platform {

std::string system_message(int code)
{
    char buffer[256];
    // The GNU strerror_r may answer a static text instead of filling ours.
    char const* text = strerror_r(code, buffer, sizeof buffer);
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

std::string os_error_text(int code)
{
    return system_message(code) + " (os error " + std::to_string(code) + ")";
}

OsError last_os_error()
{
    return { errno };
}

}

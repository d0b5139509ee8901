// Loaded into the program with LD_PRELOAD by the window tests: holds the
// MCP endpoint's first bind (port 47130 on loopback) until the file named
// by TARNWICK_HOLD_BIND no longer exists, so a test can have the page
// listening before the endpoint reports its start. Every other bind, and
// every bind without the variable, goes straight through.
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

constexpr unsigned short held_port = 47130;

bool held(sockaddr const* address, socklen_t length)
{
    if (!address || address->sa_family != AF_INET || length < sizeof(sockaddr_in))
        return false;
    auto const* inet = reinterpret_cast<sockaddr_in const*>(address);
    return ntohs(inet->sin_port) == held_port;
}

}

extern "C" int bind(int fd, sockaddr const* address, socklen_t length)
{
    using Bind = int (*)(int, sockaddr const*, socklen_t);
    static Bind const real = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    if (char const* hold = std::getenv("TARNWICK_HOLD_BIND"); hold && *hold && held(address, length)) {
        struct stat seen {};
        while (::stat(hold, &seen) == 0)
            ::usleep(20 * 1000);
    }
    return real(fd, address, length);
}

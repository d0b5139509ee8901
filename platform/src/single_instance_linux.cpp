#include "single_instance.h"

#include "file_handle_linux.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

constexpr char const* lock_name = "instance.lock";
constexpr char const* socket_name = "instance.sock";

// The socket's address. A folder whose path is too long for an address
// (test homes deep in the temporary folder) is reached through the
// process's descriptor of it, which `folder_fd` holds while it is used.
OsResult<sockaddr_un> socket_address(std::string const& folder, UniqueFd& folder_fd)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + socket_name;
    if (path.size() >= sizeof address.sun_path) {
        folder_fd = UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder_fd.valid())
            return last_os_error();
        path = "/proc/self/fd/" + std::to_string(folder_fd.get()) + "/" + socket_name;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool same_user(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}

OsResult<std::unique_ptr<InstanceClaim>> InstanceClaim::try_claim(std::string const& folder)
{
    std::string const lock_path = folder + "/" + lock_name;
    // Open for reading only: flock needs no more, and a file held open for
    // writing keeps its file system from being remounted read-only.
    UniqueFd lock(::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        return last_os_error();
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return std::unique_ptr<InstanceClaim>();
        if (errno != EINTR)
            return last_os_error();
    }

    // Holding the lock, any socket file here is a killed holder's.
    std::string const socket_path = folder + "/" + socket_name;
    if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT)
        return last_os_error();
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.valid())
        return last_os_error();
    UniqueFd folder_fd;
    auto address = socket_address(folder, folder_fd);
    if (!address.ok())
        return address.error();
    if (::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address.value()), sizeof address.value()) != 0)
        return last_os_error();
    // Callers of other users are refused as well (same_user), for a
    // folder whose own mode lets them in.
    if (::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
        auto failed = last_os_error();
        ::unlink(socket_path.c_str());
        return failed;
    }
    return std::unique_ptr<InstanceClaim>(new InstanceClaim(lock.release(), listener.release(), socket_path));
}

InstanceClaim::InstanceClaim(int lock, int listener, std::string socket_path)
    : m_lock(lock)
    , m_listener(listener)
    , m_socket_path(std::move(socket_path))
{
}

InstanceClaim::~InstanceClaim()
{
    stop_listening();
    ::close(m_lock);
}

int InstanceClaim::accept_caller()
{
    if (m_listener < 0)
        return -1;
    while (true) {
        int caller = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0)
            return -1;
        if (same_user(caller))
            return caller;
        ::close(caller);
    }
}

void InstanceClaim::stop_listening()
{
    if (m_listener < 0)
        return;
    ::unlink(m_socket_path.c_str());
    ::close(m_listener);
    m_listener = -1;
}

RaiseAnswer ask_running_instance(std::string const& folder, std::string const& line, std::chrono::milliseconds wait)
{
    UniqueFd caller(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!caller.valid())
        return RaiseAnswer::NoAnswer;
    UniqueFd folder_fd;
    auto address = socket_address(folder, folder_fd);
    if (!address.ok())
        return RaiseAnswer::NoAnswer;
    if (::connect(caller.get(), reinterpret_cast<sockaddr const*>(&address.value()), sizeof address.value()) != 0)
        return RaiseAnswer::NoAnswer;
    if (!write_all(caller.get(), line + "\n").ok())
        return RaiseAnswer::NoAnswer;

    std::string const expected = std::string(instance_answer) + "\n";
    std::string heard;
    auto const end = std::chrono::steady_clock::now() + wait;
    while (heard.size() < expected.size()) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return RaiseAnswer::NoAnswer;
        pollfd readable { caller.get(), POLLIN, 0 };
        int const ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return RaiseAnswer::NoAnswer;
        char buffer[64];
        ssize_t const got = ::read(caller.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return RaiseAnswer::NoAnswer;
        heard.append(buffer, static_cast<std::size_t>(got));
    }
    return heard.compare(0, expected.size(), expected) == 0 ? RaiseAnswer::Raised : RaiseAnswer::NoAnswer;
}

}

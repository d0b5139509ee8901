#include "process_wait.h"

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarnwick::platform {

WaitOutcome wait_for_process_end(pid_t pid, std::chrono::milliseconds limit)
{
    if (pid <= 0)
        return WaitOutcome::NotFound;
    // glibc 2.36 declares pidfd_open only in <sys/pidfd.h> together with
    // definitions that clash with <linux/...>; the system call is plain.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return WaitOutcome::NotFound;
    auto deadline = std::chrono::steady_clock::now() + limit;
    WaitOutcome outcome = WaitOutcome::TimedOut;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0)
            left = std::chrono::milliseconds(0);
        pollfd watched { fd, POLLIN, 0 };
        int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
            outcome = WaitOutcome::Ended;
        break;
    }
    ::close(fd);
    return outcome;
}

}

#pragma once

// One running program per configuration folder. The first start holds an
// exclusive lock (flock) on `instance.lock` in the folder for as long as
// it runs, and listens on the Unix-domain socket `instance.sock` beside it
// (mode 0600, callers of other users refused) for later starts asking it
// to come forward. The kernel lets go of the lock however the process
// ends, so a killed program leaves nothing that stops the next start; the
// socket file it leaves is replaced by the next holder of the lock. Both
// descriptors are closed on exec, so no child keeps the lock.

#include "os_error.h"

#include <chrono>
#include <memory>
#include <string>

namespace tarnwick::platform {

class InstanceClaim {
public:
    // Takes the folder (an existing one) for this process. None when
    // another process holds it; the system's error when the lock file or
    // the socket cannot be made.
    [[nodiscard]] static OsResult<std::unique_ptr<InstanceClaim>> try_claim(std::string const& folder);

    InstanceClaim(InstanceClaim const&) = delete;
    InstanceClaim& operator=(InstanceClaim const&) = delete;
    // Stops listening and lets the folder go.
    ~InstanceClaim();

    // Readable while a caller waits to be taken; -1 once stopped.
    [[nodiscard]] int listening_fd() const { return m_listener; }

    // Takes one waiting caller of this user, as a non-blocking descriptor
    // the caller of this owns; -1 when none waits (or it was of another
    // user, and was turned away).
    [[nodiscard]] int accept_caller();

    // Hears no more callers (the socket file goes), while the folder stays
    // held until this is dropped or the process ends: a start that comes
    // while this one is ending waits for it instead of asking it to come
    // forward.
    void stop_listening();

private:
    InstanceClaim(int lock, int listener, std::string socket_path);

    int m_lock { -1 };
    int m_listener { -1 };
    std::string m_socket_path;
};

enum class RaiseAnswer {
    // The running program heard the request and answered.
    Raised,
    // Nobody listens there, or the listener closed without answering.
    NoAnswer,
};

// Sends `line` (one line, without its line break) to the program holding
// `folder` and waits up to `wait` for its answer line.
[[nodiscard]] RaiseAnswer ask_running_instance(std::string const& folder, std::string const& line,
    std::chrono::milliseconds wait);

// The line the running program answers a request with.
inline constexpr char const* instance_answer = "raised";

}

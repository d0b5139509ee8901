#pragma once

// What one update run carries from the desktop shell: the request the agent
// tools checked, the channel of a build, and the few values of the shell's
// state the run needs. The shell builds the context from its Host; tests
// build it from a configuration folder and a recording application handle.

#include "update/http_agent.h"
#include "update/request/requested_update.h"
#include "os_error.h"
#include "this_process.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick::update {


// The desktop application as the hand-over sees it. Called from the
// hand-over thread, never from the main loop.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // Asks the event loop to end with `code`; false when the request cannot
    // be delivered (no event loop runs any more).
    virtual bool request_exit(int code) = 0;
    // The framework's clean-up before the process ends without its loop.
    virtual void clean_up_before_exit() = 0;
};

// Starts `body` on a new thread of its own that is never joined; false
// when no thread can be started.
using ThreadStarter = std::function<bool(std::function<void()> body)>;

[[nodiscard]] bool start_detached_thread(std::function<void()> body);

// Moved, never copied: the update worker owns it once it is called, and the
// hand-over thread takes the application handle from it.
struct UpdateContext {
    // Absent in a development build: no release channel.
    std::optional<std::string> service_base_url;
    std::string config_folder;
    std::shared_ptr<AppHandle> app;
    // The facilities below are the system's own; tests trust their own CA
    // and shorten the time-out, stand a script in for the updater copy, or
    // refuse the hand-over thread.
    HttpAgentMaker make_http_agent { secure_http_agent };
    std::function<platform::OsResult<std::string>()> executable_path { platform::current_executable_path };
    ThreadStarter start_thread { start_detached_thread };

    UpdateContext() = default;
    UpdateContext(UpdateContext&&) = default;
    UpdateContext& operator=(UpdateContext&&) = default;
    UpdateContext(UpdateContext const&) = delete;
    UpdateContext& operator=(UpdateContext const&) = delete;
};

}

#pragma once

// What the shell asks of the window and of the desktop around it. The shell
// (Host, the commands, the watcher, the bridge the agent tools use) talks to
// the window only through this interface, so it runs and is tested without a
// display; the GTK and WebKitGTK layer implements it for the real program.

#include <string>
#include <string_view>

namespace tarnwick::shell {

class WindowLayer {
public:
    virtual ~WindowLayer() = default;

    // Sends the event `name` with `payload_json` (JSON text) to every web
    // view. Callable from any thread; events keep the order in which they
    // were sent and the call never waits on the window's main loop. A
    // failure (no window yet, the window gone) is dropped.
    virtual void emit(std::string_view name, std::string payload_json) = 0;

    // Unminimises the main window and gives it the focus; nothing when
    // there is no window.
    virtual void show_main_window() = 0;

    // Lets the window load media from `folder` (a canonical absolute path)
    // and everything below it. What is allowed stays allowed.
    virtual void allow_asset_folder(std::string const& folder) = 0;

    // Opens an http or https URL with the desktop's default handler, started
    // with an argument list, never through a shell. The caller has checked
    // the scheme. Answers an English sentence on failure, empty on success.
    virtual std::string open_url(std::string const& url) = 0;

    // Shows `path` (absolute) selected in the desktop's file manager.
    // Answers an English sentence on failure, empty on success.
    virtual std::string reveal_path(std::string const& path) = 0;

    // Asks the event loop to end with `code`, so the exit work runs. False
    // when the request cannot be delivered (no event loop running).
    virtual bool request_exit(int code) = 0;
};

}

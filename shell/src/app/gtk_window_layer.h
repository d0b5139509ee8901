#pragma once

// The shell's window layer over the real window.

#include "lib/window_layer.h"

#include <atomic>
#include <memory>

namespace tarnwick::webview {
class WebWindow;
}

namespace tarnwick::shell {

class GtkWindowLayer final : public WindowLayer {
public:
    explicit GtkWindowLayer(std::shared_ptr<webview::WebWindow> window);

    void emit(std::string_view name, std::string payload_json) override;
    void show_main_window() override;
    void allow_asset_folder(std::string const& folder) override;
    std::string open_url(std::string const& url) override;
    std::string reveal_path(std::string const& path) override;
    bool request_exit(int code) override;

    // As show_main_window, for a later start of the program that asked
    // this one to come forward. False once an exit has been asked for: the
    // window is about to close, and that start is to run in its place.
    bool show_for_start(std::string startup_id);

    // Main thread: runs the window's event loop until the window closes or
    // an exit is asked for; answers the exit code.
    int run();

private:
    std::shared_ptr<webview::WebWindow> m_window;
    std::atomic<bool> m_exiting { false };
};

}

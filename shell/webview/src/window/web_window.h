#pragma once

// The window "main": a GTK3 window with client-side decorations and an empty
// title bar (so it keeps its shadow and resize edges while the page draws
// its own strip), holding one WebKitGTK view of the embedded front end.
// Created and run on the main thread; the calls marked "any thread" may be
// made from anywhere while it exists.

#include "util/expected.h"
#include "window/command_handler.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::webview {

class AssetTable;

struct WindowConfig {
    // The web view's persistent storage (local storage, caches); never
    // ephemeral, so the page's stored layout survives a restart.
    std::string data_folder;
    std::string cache_folder;
    // Lets WebKitWebDriver drive the window (--automation).
    bool automation { false };
    // WebKit's fake microphone and camera, for tests.
    bool mock_capture_devices { false };
};

class WebWindow {
public:
    // Needs GTK initialised. Starts the media server, registers the app
    // scheme and opens the window on the start page. Fails with a sentence.
    [[nodiscard]] static Expected<std::unique_ptr<WebWindow>, std::string> create(AssetTable const& assets, CommandHandler handler, WindowConfig config);

    WebWindow(WebWindow const&) = delete;
    WebWindow& operator=(WebWindow const&) = delete;
    ~WebWindow();

    // Runs the main loop until the window closes or an exit is requested;
    // answers the exit code.
    int run();

    // Any thread. Sends the event to the page: delivered in the order sent,
    // after the main loop picks it up; the call never waits for it.
    void emit(std::string_view name, std::string payload_json);
    // Any thread: unminimises and focuses the window.
    void show();
    // Any thread: as show, for another start of the program that handed
    // this one its startup notification id (empty when it had none): the
    // desktop then ends that start's busy cursor and lets the window take
    // the focus that start was given.
    void show_for_start(std::string startup_id);
    // Any thread: lets the page load media from `folder` and below.
    void allow_asset_folder(std::string const& folder);
    // Any thread: ends the main loop with `code`. False when no loop runs.
    bool request_exit(int code);

    // The media server's URL prefix (origin and capability).
    std::string const& media_base_url() const;

    struct State;

private:
    explicit WebWindow(std::shared_ptr<State>);
    std::shared_ptr<State> m_state;
};

}

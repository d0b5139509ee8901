#pragma once

// The window's own microphone capture with GStreamer, for where the web
// view's media devices deliver a real source's samples late or with gaps.
// The page reaches it through the "capture:" commands (the CAPTURE_COMMAND
// rows of page_table.def) and hears its levels and a lost device as events;
// takes come back encoded exactly as the page's own capture encodes them.

#include "window/command_handler.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::webview {

class NativeCapture {
public:
    // `emit` sends an event to the page; called from GStreamer's threads.
    using Emit = std::function<void(std::string_view name, std::string payload_json)>;

    // Leaves GStreamer untouched until the first list or open needs it.
    explicit NativeCapture(Emit emit);
    NativeCapture(NativeCapture const&) = delete;
    NativeCapture& operator=(NativeCapture const&) = delete;
    ~NativeCapture();

    // Runs the command named after "capture:"; false for a name it does not
    // know. Opens and stops answer later, from a thread of their own.
    // A refused open rejects with "<DOM error name>: <message>".
    bool handle(std::string_view command, std::string const& args_json, CommandReply reply);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}

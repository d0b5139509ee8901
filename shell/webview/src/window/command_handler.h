#pragma once

// How the page's commands reach the shell.

#include <functional>
#include <string>
#include <string_view>

namespace tarnwick::webview {

// A command's outcome: the answer as JSON text, or the message the page's
// promise rejects with.
struct CommandOutcome {
    bool ok { false };
    std::string text;

    static CommandOutcome answer(std::string json) { return { true, std::move(json) }; }
    static CommandOutcome error(std::string message) { return { false, std::move(message) }; }
};

// Callable once, from any thread, at any later time. Dropping it unanswered
// rejects the call.
using CommandReply = std::function<void(CommandOutcome)>;

// Takes the command's name and the JSON text of its argument object; answers
// at once whether it handles the name. A handled call is answered through
// the reply; for one not handled the window rejects the call itself with
// `command "<name>" not found`.
using CommandHandler = std::function<bool(std::string_view name, std::string args_json, CommandReply reply)>;

}

#pragma once

// The one entry through which the window's named commands reach the shell.
//
// The window layer delivers each call as the command's name, the JSON text
// of its arguments object and a reply. `invoke_handler` answers at once
// whether the name is a command of the table (byte for byte, letter case
// counts); for one that is not, it does nothing else and the window layer
// rejects the call itself ("command not found"). A known command runs as a
// task on Host's runtime and answers through `reply` exactly once, from a
// runtime thread: with the answer as JSON text, or with the error message
// the window's promise rejects with. Arguments that are missing or do not
// decode are rejected with a message naming the command and the argument,
// before the command's body runs. The handler never waits: the calling
// thread (the window's main loop) is free as soon as it returns, and no
// command waits on that loop.
//
// The commands are the SHELL_COMMAND rows of page_table.def.

#include "error/text_error.h"
#include "util/expected.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::shell {

class Host;

// Why a command refused: an English sentence for the person.
using CommandError = TextError;

// The answer as JSON text, or the error.
using CommandOutcome = Expected<std::string, CommandError>;

// Called once, from any thread.
using CommandReply = std::function<void(CommandOutcome)>;

// True when `name` is a command of the table; its call is then answered
// through `reply`. A null `host` (a call before start-up registered it) is
// rejected through `reply` for every known command.
[[nodiscard]] bool invoke_handler(std::shared_ptr<Host> const& host, std::string_view name, std::string arguments_json,
    CommandReply reply);

}

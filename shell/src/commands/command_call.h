#pragma once

// What a command body receives and the readers of its arguments, whose
// refusals are the command layer's own messages:
// "command <name> missing required key <key>" and
// "invalid args `<key>` for command `<name>`: <reader's message>".

#include "commands/command_table.h"
#include "json/json.h"
#include "lib/shell_error.h"
#include "lib/window_layer.h"
#include "project/project.h"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

class Host;
class Runtime;

struct CommandCall {
    std::string_view name;
    // Set for the commands that run with Host's state.
    std::shared_ptr<Host> host;
    // The application handle every command receives.
    std::shared_ptr<WindowLayer> window;
    Runtime* runtime { nullptr };
    // Always an object.
    json::Value arguments;
};

using CommandTask = boost::asio::awaitable<CommandOutcome>;

template<typename T>
using ArgumentResult = Expected<T, CommandError>;

[[nodiscard]] CommandError missing_argument(CommandCall const& call, std::string_view key);
[[nodiscard]] CommandError invalid_argument(CommandCall const& call, std::string_view key, json::Error const& error);

// The argument's value, or the missing-key refusal.
[[nodiscard]] ArgumentResult<json::Value const*> required_argument(CommandCall const& call, std::string_view key);
[[nodiscard]] ArgumentResult<std::string> text_argument(CommandCall const& call, std::string_view key);
[[nodiscard]] ArgumentResult<std::vector<std::string>> text_list_argument(CommandCall const& call, std::string_view key);
// Absent or null is none.
[[nodiscard]] ArgumentResult<std::optional<bool>> optional_flag_argument(CommandCall const& call, std::string_view key);

// The open project, or the refusal "no project is open".
[[nodiscard]] ArgumentResult<Project> open_project(CommandCall const& call);

// A text argument naming something in the open project: the argument is
// decoded first, so a malformed call is refused the same way whether a
// project is open or not.
struct ProjectText {
    Project project;
    std::string text;
};
[[nodiscard]] ArgumentResult<ProjectText> text_in_open_project(CommandCall const& call, std::string_view key);

[[nodiscard]] CommandOutcome json_answer(json::Value const& value);
[[nodiscard]] CommandOutcome null_answer();
[[nodiscard]] CommandOutcome refusal(std::string message);
[[nodiscard]] CommandOutcome refusal(ShellError error);

// The bodies, one per row of the page table.
#define SHELL_COMMAND(name, state, arguments, answer) CommandTask name(CommandCall call);
#include "page_table.def"

}

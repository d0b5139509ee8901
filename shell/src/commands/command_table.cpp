#include "commands/command_table.h"

#include "commands/command_call.h"
#include "lib/host.h"
#include "lib/runtime.h"

#include <boost/asio/detached.hpp>

#include <exception>

namespace tarnwick::shell {

namespace {

enum class State {
    None,
    Host,
};

struct Command {
    std::string_view name;
    State state;
    CommandTask (*body)(CommandCall call);
};

constexpr Command commands[] = {
#define SHELL_COMMAND(name, state, arguments, answer) { #name, State::state, name },
#include "page_table.def"
};

Command const* find_command(std::string_view name)
{
    for (auto const& command : commands) {
        if (command.name.size() == name.size() && command.name == name)
            return &command;
    }
    return nullptr;
}

// Every way out of a command, an escaping exception included, answers.
boost::asio::awaitable<void> run_command(Command const& command, CommandCall call, CommandReply reply)
{
    std::optional<CommandOutcome> outcome;
    try {
        // Named, not a temporary of the co_await: GCC 12 destroys such
        // temporaries twice.
        auto task = command.body(std::move(call));
        outcome = co_await std::move(task);
    } catch (std::exception const& failure) {
        outcome = CommandError { "the command " + std::string(command.name) + " stopped unexpectedly: " + failure.what() };
    } catch (...) {
        outcome = CommandError { "the command " + std::string(command.name) + " stopped unexpectedly" };
    }
    reply(std::move(*outcome));
}

}

bool invoke_handler(std::shared_ptr<Host> const& host, std::string_view name, std::string arguments_json,
    CommandReply reply)
{
    auto const* command = find_command(name);
    if (!command)
        return false;
    if (!host) {
        reply(CommandError { "the application is still starting; command " + std::string(command->name) + " cannot run yet" });
        return true;
    }
    auto arguments = json::parse(arguments_json);
    if (!arguments.ok() || !arguments.value().is_object()) {
        auto why = arguments.ok() ? std::string("the arguments are not a JSON object") : arguments.error().text();
        reply(CommandError { "invalid args for command `" + std::string(command->name) + "`: " + why });
        return true;
    }
    CommandCall call {
        command->name,
        command->state == State::Host ? host : nullptr,
        host->window_handle(),
        &host->runtime(),
        std::move(arguments.value()),
    };
    host->runtime().spawn(run_command(*command, std::move(call), std::move(reply)), boost::asio::detached);
    return true;
}

}

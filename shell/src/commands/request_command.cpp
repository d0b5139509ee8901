// project_request: every reading and change of the open project's files
// that the window makes. The request runs on the command's own worker.

#include "commands/command_call.h"
#include "lib/host.h"
#include "requests/dispatcher.h"
#include "wire/project_request_decode.h"

namespace tarnwick::shell {

CommandTask project_request(CommandCall call)
{
    // Decoded before the project is looked at: a malformed request is
    // refused the same way whether a project is open or not.
    auto value = required_argument(call, "request");
    if (!value.ok())
        co_return value.error();
    auto request = decode_project_request(*value.value());
    if (!request.ok())
        co_return invalid_argument(call, "request", request.error());
    auto project = open_project(call);
    if (!project.ok())
        co_return project.error();
    auto answer = handle_project_request(std::move(request.value()), project.value().state());
    if (!answer.ok())
        co_return refusal(answer.error().message());
    co_return json_answer(answer.value());
}

}

/*
 * Carries request text to answer text in three steps: decode, run the handler, write the JSON. The
 * first step to fail ends the run, and its text becomes the failure. The overloads that take text
 * meet in the one on ProjectState.
 */
#include "requests/dispatcher.h"

#include "project/project.h"
#include "requests/archive_requests.h"
#include "requests/file_requests.h"
#include "requests/page_requests.h"
#include "requests/recording_requests.h"
#include "requests/search_requests.h"
#include "requests/text_requests.h"
#include "requests/timeline_requests.h"
#include "wire/project_request_decode.h"

#include <utility>
#include <variant>

namespace tarnwick {

// Taken by value so that the handler can take over the request's strings and operations by move.
Result<json::Value> handle_project_request(ProjectRequest request, ProjectState& state)
{
    // Every request type has its own `handle` overload, declared in the
    // header of its request family; a request without one does not build.
    return std::visit([&](auto& alternative) { return handle(state, std::move(alternative)); }, request.kind);
}

Expected<std::string, RequestFailure> handle_request(ProjectState& state, std::string_view request_text)
{
    auto request = parse_project_request(request_text);
    if (!request.ok())
        return RequestFailure { request.error().text() };
    // Decoding has succeeded by here, so a request that does not decode reaches no handler.
    auto answer = handle_project_request(std::move(request).value(), state);
    if (!answer.ok())
        return RequestFailure { answer.error().message() };
    return json::write(answer.value());
}

Expected<std::string, RequestFailure> handle_request(Project const& project, std::string_view request_text)
{
    return handle_request(project.state(), request_text);
}

}

/*
 * Runs one page operation for each request and lets `answer` turn its result into JSON with the
 * matching converter.
 */
#include "requests/page_requests.h"

#include "requests/answer.h"

#include <utility>

namespace tarnwick {

Result<json::Value> handle(ProjectState& state, ProjectRequest::Pages)
{
    return answer(project_pages(state), pages_to_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::SeePage request)
{
    return answer(see_page(state, request.path), page_seen_to_json);
}

}

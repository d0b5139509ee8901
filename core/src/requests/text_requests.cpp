/*
 * Each handler makes one call with the request's path and gives the result to `answer` without a
 * converter, so the four differ only in the function they call.
 */
#include "requests/text_requests.h"

#include "requests/answer.h"

#include <utility>

namespace tarnwick {

Result<json::Value> handle(ProjectState& state, ProjectRequest::ReadText request)
{
    return answer(read_text(state, request.path));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::ReadReview request)
{
    return answer(read_review_baseline(state, request.path));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::KeepChanges request)
{
    return answer(keep_changes(state, request.path));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::RevertChanges request)
{
    return answer(revert_changes(state, request.path));
}

}

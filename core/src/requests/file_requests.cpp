/*
 * Passes each request's fields to one file operation and lets `answer` turn the result into JSON.
 * Listing alone names a converter, since its entries must become objects; the other results go to
 * `answer` as they are. An operation's failure goes the same way as its value.
 */
#include "requests/file_requests.h"

#include "project/entry.h"
#include "project/folder_listing.h"
#include "project/make_folder.h"
#include "requests/answer.h"

#include <utility>

namespace tarnwick {

Result<json::Value> handle(ProjectState& state, ProjectRequest::List request)
{
    return answer(list_folder(state, request.path), entries_to_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::CreateFolder request)
{
    return answer(make_folder(state, request.parent, request.name));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Rename request)
{
    return answer(rename_entry(state, request.path, request.name));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Move request)
{
    return answer(move_entry(state, request.path, request.folder));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Duplicate request)
{
    return answer(duplicate_entry(state, request.path));
}

}

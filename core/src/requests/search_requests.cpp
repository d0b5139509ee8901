/*
 * Runs one search and answers its hits as entries. The two flags become values of separate enums,
 * so swapping them would not compile.
 */
#include "requests/search_requests.h"

#include "project/entry.h"
#include "requests/answer.h"

#include <utility>

namespace tarnwick {

Result<json::Value> handle(ProjectState& state, ProjectRequest::Search request)
{
    return answer(search_files(state, request.query, request.include_hidden ? IncludeHidden::Yes : IncludeHidden::No,
                      request.include_archive ? IncludeArchive::Yes : IncludeArchive::No),
        entries_to_json);
}

}

#include "requests/timeline_requests.h"

#include "history/edit_history.h"
#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "project/project.h"
#include "requests/answer.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_op.h"

#include <utility>

namespace tarnwick {

json::Value timeline_edit_json(TimelineEdit const& edit)
{
    // timeline_to_json already sorts its keys; sorting only the small
    // members here spares a second deep copy of a long timeline.
    auto answer = json::Value::object();
    answer.push("applied", applied_to_json(edit.applied).canonical());
    answer.push("timeline", timeline_to_json(edit.timeline));
    return answer;
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::LoadTimeline request)
{
    // The window loads a timeline again after every change it hears of;
    // the kept read spares parsing a file the program itself just saved.
    return answer(open_kept_timeline(state, request.path), [](KeptTimeline const& kept) { return timeline_to_json(*kept.timeline); });
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::EditTimeline request)
{
    return answer(edit_timeline(state, request.path, std::move(request.op)), timeline_edit_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::UndoTimeline request)
{
    return answer(step_history(state, request.path, HistoryDirection::Undo), timeline_to_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::RedoTimeline request)
{
    return answer(step_history(state, request.path, HistoryDirection::Redo), timeline_to_json);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::TimelineHistory request)
{
    return answer(history_depth(state, request.path),
        [](auto const& depth) { return history_counts_json(depth.undo, depth.redo).canonical(); });
}

}

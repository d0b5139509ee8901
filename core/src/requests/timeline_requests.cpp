#include "requests/timeline_requests.h"

#include "history/edit_history.h"
#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "project/project.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_op.h"

#include <utility>

namespace tarnwick {

namespace {

Result<json::Value> answer_timeline(Result<Timeline> timeline)
{
    if (!timeline.ok())
        return timeline.error();
    return timeline_to_json(timeline.value());
}

}

json::Value timeline_edit_json(TimelineEdit const& edit)
{
    // timeline_to_json already sorts its keys; sorting only the small
    // members here spares a second deep copy of a long timeline.
    auto answer = json::Value::object();
    answer.push("applied", applied_to_json(edit.applied).canonical());
    answer.push("timeline", timeline_to_json(edit.timeline));
    return answer;
}

Result<json::Value> handle_load_timeline(ProjectState& state, ProjectRequest::LoadTimeline request)
{
    return answer_timeline(load_timeline(*state.store, request.path));
}

Result<json::Value> handle_edit_timeline(ProjectState& state, ProjectRequest::EditTimeline request)
{
    auto edit = edit_timeline(state, request.path, std::move(request.op));
    if (!edit.ok())
        return edit.error();
    return timeline_edit_json(edit.value());
}

Result<json::Value> handle_undo_timeline(ProjectState& state, ProjectRequest::UndoTimeline request)
{
    return answer_timeline(step_history(state, request.path, HistoryDirection::Undo));
}

Result<json::Value> handle_redo_timeline(ProjectState& state, ProjectRequest::RedoTimeline request)
{
    return answer_timeline(step_history(state, request.path, HistoryDirection::Redo));
}

Result<json::Value> handle_timeline_history(ProjectState& state, ProjectRequest::TimelineHistory request)
{
    auto depth = history_depth(state, request.path);
    if (!depth.ok())
        return depth.error();
    return history_counts_json(depth.value().undo, depth.value().redo).canonical();
}

}

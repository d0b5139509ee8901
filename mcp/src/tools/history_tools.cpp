// The timeline history and export tools: undo and redo of timeline
// changes, and the export of a timeline to MP4.

#include "bridge/app_bridge.h"
#include "export/export_with_ffmpeg.h"
#include "history/timeline_history.h"
#include "project/project.h"
#include "tools/shared_arguments.h"
#include "tools/timeline_answers.h"
#include "tools/timeline_steps.h"
#include "tools/tool_groups.h"

#include <string>

namespace tarnwick::mcp {

namespace {

// undo_timeline and redo_timeline differ only in the direction.
WrittenOutcome step_timeline(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto const direction = call.name == "undo_timeline" ? HistoryDirection::Undo : HistoryDirection::Redo;
    auto timeline = step_history(call.state(), folder.value(), direction);
    if (!timeline.ok())
        return tool_error(timeline.error());
    call.bridge.notify_files_changed({ folder.value() });
    return timeline_result_text(folder.value(), timeline.value());
}

// Runs on the calling worker until ffmpeg has ended; the window follows
// the progress of the timeline folder meanwhile.
ToolOutcome export_timeline(ToolCall const& call)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto const& path = folder.value();
    auto exported = export_with_ffmpeg(call.gated_project(), path,
        [&](double fraction) { call.bridge.notify_export_progress(path, fraction); });
    if (!exported.ok())
        return ToolError { exported.error().message() };
    call.bridge.notify_files_changed({ exported.value() });
    json::Value answer = json::Value::object();
    answer.push("path", json::Value(exported.value()));
    return answer;
}

constexpr ToolEntry entries[] = {
    { "undo_timeline", "Undo timeline change",
        "Take back the last change to a timeline, whoever made it (you or the user in the app). Answers the timeline as it is now. The app remembers 100 steps per timeline while it is open.",
        schema_of<timeline_path>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, step_timeline },
    { "redo_timeline", "Redo timeline change",
        "Put back the change undo_timeline last took back. A new change ends the redo.",
        schema_of<timeline_path>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, step_timeline },
    { "export_timeline", "Export timeline",
        "Render the timeline's selected options to an MP4 (1920x1080, 30 fps): each scene's picture or video in turn, black where it has none, with its voice, music and sound mixed from where it starts, and a shown video's own sound as the app plays it. Needs ffmpeg on the user's machine. Saved in an Exports folder beside the timeline, numbered if the name is taken; answers its project path. Takes about as long as the video plays, or less.",
        schema_of<timeline_path>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, export_timeline },
};

}

std::span<ToolEntry const> history_tools()
{
    return entries;
}

}

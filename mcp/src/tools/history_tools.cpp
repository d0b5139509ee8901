// The timeline history and export tools: undo and redo of timeline
// changes, and the export of a timeline to MP4.

#include "tools/schema.h"
#include "tools/tool_groups.h"

namespace tarnwick::mcp {

namespace {

json::Value timeline_only()
{
    return object_schema(properties({ { "timeline", timeline_property() } }), { "timeline" });
}

// FIXME: the bodies of these tools are still to be written.
constexpr ToolEntry entries[] = {
    { 33, "undo_timeline", "Undo timeline change",
        "Take back the last change to a timeline, whoever made it (you or the user in the app). Answers the timeline as it is now. The app remembers 100 steps per timeline while it is open.",
        timeline_only, ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 34, "redo_timeline", "Redo timeline change",
        "Put back the change undo_timeline last took back. A new change ends the redo.",
        timeline_only, ReadOnly::No, Gate::OpenProject, not_available_yet },
    { 35, "export_timeline", "Export timeline",
        "Render the timeline's selected options to an MP4 (1920x1080, 30 fps): each scene's picture or video in turn, black where it has none, with its voice, music and sound mixed from where it starts, and a shown video's own sound as the app plays it. Needs ffmpeg on the user's machine. Saved in an Exports folder beside the timeline, numbered if the name is taken; answers its project path. Takes about as long as the video plays, or less.",
        timeline_only, ReadOnly::No, Gate::OpenProject, not_available_yet },
};

}

std::span<ToolEntry const> history_tools()
{
    return entries;
}

}

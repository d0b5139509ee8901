// show_in_app: points the user's window at something in the open project,
// a scene of a timeline, a line of a recording, or a picture or video full
// screen. It changes nothing in the project.

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "paths/paths.h"
#include "project/entry.h"
#include "project/project.h"
#include "recording/apply_recording_op.h"
#include "recording/recording_store.h"
#include "store/link_guard.h"
#include "timeline/timeline_layout.h"
#include "tools/shared_arguments.h"
#include "tools/tool_groups.h"

#include <string>

namespace tarnwick::mcp {

namespace {

bool picture_or_video(std::string_view path)
{
    auto const media = media_kind_of(path);
    return media == MediaKind::Image || media == MediaKind::Video;
}

ToolOutcome show_line(ToolCall const& call, std::string const& path, std::string_view line_id)
{
    auto const& store = *call.state().store;
    auto folder = resolve_recording_folder(store, path);
    if (!folder.ok())
        return tool_error(folder.error());
    auto recording = load_resolved_recording(store, folder.value());
    if (!recording.ok())
        return tool_error(recording.error());
    if (!find_line(recording.value().lines, line_id))
        return ToolError { "there is no line \"" + std::string(line_id) + "\" in " + folder.value() };
    call.bridge.show_path(folder.value(), std::string(line_id));
    json::Value answer = json::Value::object();
    answer.push("lineId", json::Value(line_id));
    answer.push("show", json::Value(folder.value()));
    return answer;
}

ToolOutcome show_scene(ToolCall const& call, std::string const& path, std::string_view scene_id)
{
    auto opened = open_timeline(*call.state().store, path);
    if (!opened.ok())
        return tool_error(opened.error());
    auto const& folder = opened.value().key;
    auto const start = scene_start_time(opened.value().timeline.scenes, scene_id);
    if (!start)
        return ToolError { "there is no scene \"" + std::string(scene_id) + "\" in " + folder };
    call.bridge.show_path(folder, std::string(scene_id));
    json::Value answer = json::Value::object();
    answer.push("sceneId", json::Value(scene_id));
    answer.push("show", json::Value(folder));
    answer.push("start", json::Value(*start));
    return answer;
}

// The arguments, each declared once for the schema and the reading.
constexpr Text<Need::Required> shown_path { "path" };
constexpr TrueOrFalse full_screen { "full_screen", "Open the picture or video at path full screen over the window." };
constexpr Text<> shown_line { "line_id", line_id_text };
constexpr Text<> shown_scene { "scene_id", scene_id_text };

// The checks run in a fixed order and the first that fails answers; no
// window operation happens before every check has passed.
ToolOutcome show_in_app(ToolCall const& call)
{
    auto requested = shown_path.read(call.arguments);
    if (!requested.ok())
        return requested.error();
    auto normalized = normalize_rel_path(requested.value());
    if (!normalized.ok())
        return tool_error(normalized.error());
    auto const& path = normalized.value();
    auto const kind = call.state().store->kind(path);
    if (kind == PathKind::Missing)
        return tool_error(CoreError::missing(path));
    // The store counts a final link it will not follow as a file, but the
    // window neither lists nor opens one: what cannot be shown is refused
    // as the file tools refuse reading it.
    if (kind == PathKind::File) {
        auto guarded = resolve_in_root(call.gated_project().root(), path, FollowLink::Yes);
        if (!guarded.ok())
            return tool_error(io_error_to_core(guarded.error()));
    }

    // Whether a key is there at all decides the refusals; only a text
    // value chooses what to show.
    bool const has_scene = shown_scene.present(call.arguments);
    bool const has_line = shown_line.present(call.arguments);

    auto whole_screen = full_screen.read(call.arguments);
    if (!whole_screen.ok())
        return whole_screen.error();
    if (whole_screen.value() == true) {
        if (has_scene || has_line)
            return ToolError { "full_screen opens a picture or video file; give it no scene_id or line_id" };
        if (kind != PathKind::File || !picture_or_video(path))
            return ToolError { path + " is not a picture or a video, so it cannot open full screen; show it without full_screen" };
        call.bridge.show_full_screen(path);
        json::Value answer = json::Value::object();
        answer.push("fullScreen", json::Value(true));
        answer.push("show", json::Value(path));
        return answer;
    }
    if (has_scene && has_line)
        return ToolError { "give a scene_id (for a timeline) or a line_id (for a recording), not both" };
    if (auto line_id = shown_line.read(call.arguments))
        return show_line(call, path, *line_id);
    if (auto scene_id = shown_scene.read(call.arguments))
        return show_scene(call, path, *scene_id);
    call.bridge.show_path(path, std::nullopt);
    json::Value answer = json::Value::object();
    answer.push("show", json::Value(path));
    return answer;
}

constexpr ToolEntry entries[] = {
    { "show_in_app", "Show in app",
        "Show a page, timeline, recording, file or folder in the app's window. With a timeline and a scene_id, also bring that scene to the top (as the user does by scrolling to it) and move the video to its start. With a recording and a line_id, bring that line up to be read next. With full_screen: true and a picture or video file, open it full screen over the window instead (as the user does by pressing it), leaving the page behind it; the user closes it with Esc.",
        schema_of<shown_path, full_screen, shown_line, shown_scene>,
        ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, show_in_app },
};

}

std::span<ToolEntry const> show_tools()
{
    return entries;
}

}

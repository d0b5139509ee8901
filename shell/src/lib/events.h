#pragma once

// The events the shell sends to the window, with their payloads written as
// compact JSON in the key order the window reads. Every emit hands the
// event to the window layer and returns at once; an event the window
// cannot take is dropped.

#include "bridge/app_bridge.h"
#include "lib/mcp_status.h"
#include "lib/window_layer.h"
#include "services/project_summary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// The payload of "show-path".
struct ShowPath {
    std::string path;
    // A timeline's scene id or a recording's line id; written when given.
    std::optional<std::string> scene;
    // Written only when true.
    bool full_screen { false };
};

// The payload of "settings": the three settings and the change's revision.
struct SavedSettings {
    mcp::Settings settings;
    std::uint64_t revision { 0 };
    friend bool operator==(SavedSettings const&, SavedSettings const&) = default;
};

// {"group_projects":…,"show_hidden_files":…,"show_archive":…}
[[nodiscard]] std::string settings_json(mcp::Settings const& settings);
// {"settings":{…},"revision":n}
[[nodiscard]] std::string saved_settings_json(SavedSettings const& saved);
// The window's form of ProjectInfo (declared key order, absent keys left out).
[[nodiscard]] std::string project_info_json(ProjectInfo const& info);

// "fs-changed" with {"paths":[…]} in the order given; an empty list asks
// the window to reload everything.
void emit_fs_changed(WindowLayer& window, std::vector<std::string> const& paths);
// "project-folder" with {"root":…,"missing":…}: the open project's folder
// (its root as ProjectInfo gives it) went, or came back.
void emit_project_folder(WindowLayer& window, std::string_view root, bool missing);
// "project-opened" with the project's ProjectInfo.
void emit_project_opened(WindowLayer& window, ProjectInfo const& info);
// "projects-changed" with null.
void emit_projects_changed(WindowLayer& window);
// "mcp-status" with the status.
void emit_mcp_status(WindowLayer& window, McpStatus const& status);
// "show-path" with {path[, scene][, fullScreen: true]}.
void emit_show_path(WindowLayer& window, ShowPath const& show);
// "export-progress" with {path, fraction}: the timeline path as the caller
// gave it.
void emit_export_progress(WindowLayer& window, std::string_view timeline_path, double fraction);
// "settings" with the saved settings.
void emit_settings(WindowLayer& window, SavedSettings const& saved);

}

#pragma once

// What the agent tools may ask of the desktop application. The tools never
// touch the shell's state, files or window directly; the shell implements
// this over its shared state and hands one object to the MCP endpoint,
// which passes it, untouched, to every tool call.

#include "error/text_error.h"
#include "json/json.h"
#include "project/project.h"
#include "services/project_scan.h"
#include "services/project_summary.h"
#include "update/request/requested_update.h"
#include "util/expected.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::mcp {

// An English sentence (or a few) that a tool returns unchanged as its error.
using BridgeError = TextError;

template<typename T>
using BridgeResult = Expected<T, BridgeError>;

using tarnwick::ProjectInfo;

// The three view settings, as settings.json holds them.
using Settings = ViewSettings;

// Only the settings named here change; each is named at most once.
struct SettingsChange {
    std::optional<bool> group_projects;
    std::optional<bool> show_hidden_files;
    std::optional<bool> show_archive;

    friend bool operator==(SettingsChange const&, SettingsChange const&) = default;
};

using update::UpdateRequest;
using update::UpdateSource;

enum class CreateFolder {
    No,
    Yes,
};

// Called from the blocking pool's workers, several at once; every
// operation is synchronous and holds none of the shell's locks after it
// returns, and none calls back into the tools. Operations that report
// nothing drop their event when the window cannot be reached. An error
// text comes back to the agent unchanged, so each is a finished sentence.
class AppBridge {
public:
    virtual ~AppBridge() = default;

    // A new handle on the open project, or none. Right after a successful
    // open_folder it is the project just opened.
    virtual std::optional<Project> current_project() = 0;
    // One summary per listed project folder that still exists, in no
    // particular order. Never fails: unreadable projects are left out or
    // listed with empty fields.
    virtual std::vector<ProjectInfo> project_summaries() = 0;
    // Sends "projects-changed" (payload null).
    virtual void notify_projects_changed() = 0;
    // Sets or clears the marks in the project's tarnwick/project.json
    // (pinning clears done, marking done clears pinned; a mark not given
    // stays), then sends "projects-changed". Refuses a root that is neither
    // the open project's nor listed (not_in_project_list) and both marks
    // true (the project model's pinned-or-done text).
    virtual BridgeResult<void> set_project_marks(std::string const& root, std::optional<bool> pinned, std::optional<bool> done) = 0;
    // Refuses a path that is not absolute (not_an_absolute_path) before
    // anything else; with CreateFolder::Yes makes the folder and its missing
    // parents first (cannot_create). Then opens it as the window does,
    // brings the window forward and answers the new project.
    virtual BridgeResult<Project> open_folder(std::string const& path, CreateFolder create) = 0;
    // Sends "show-path", not full screen; `scene` is a timeline's scene id
    // or a recording's line id. Brings the window forward.
    virtual void show_path(std::string const& path, std::optional<std::string> const& scene) = 0;
    // Sends "show-path" with full screen set. Brings the window forward.
    virtual void show_full_screen(std::string const& path) = 0;
    // Sends "fs-changed" with the paths in their order; an empty list asks
    // the window to reload everything it shows.
    virtual void notify_files_changed(std::vector<std::string> const& paths) = 0;
    // Sends "export-progress"; `fraction` runs from 0 to 1.
    virtual void notify_export_progress(std::string const& timeline_path, double fraction) = 0;
    // A missing settings.json gives all three false; one that cannot be
    // read or is not an object fails with settings_unreadable.
    virtual BridgeResult<Settings> read_settings() = 0;
    // Saves when a value differs or the file is missing, sends "settings"
    // every time and answers the settings after the change; a failed save
    // is settings_unsaved.
    virtual BridgeResult<Settings> apply_settings_change(SettingsChange const& change) = 0;
    // Answers a JSON object describing what the updater found or did. After
    // a hand-over the process ends a few seconds after the answer.
    virtual BridgeResult<json::Value> request_update(UpdateRequest const& request) = 0;
};

// The bridge's own refusals, shared by every implementation.
[[nodiscard]] BridgeError not_in_project_list(std::string_view root);
[[nodiscard]] BridgeError not_an_absolute_path(std::string_view path);
[[nodiscard]] BridgeError cannot_create(std::string_view path, std::string_view reason);
[[nodiscard]] BridgeError settings_unreadable(std::string_view file_name, std::string_view reason);
[[nodiscard]] BridgeError settings_unsaved(std::string_view reason);

}

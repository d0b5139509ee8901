#pragma once

// What the agent tools may ask of the desktop application. The tools never
// touch the shell's state, files or window directly; the shell implements
// this over its shared state and hands one object to the MCP endpoint,
// which passes it, untouched, to every tool call.

#include "error/text_error.h"
#include "json/json.h"
#include "project/project.h"
#include "services/project_summary.h"
#include "util/expected.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mcp {

// An English sentence (or a few) that a tool returns unchanged as its error.
using BridgeError = TextError;

template<typename T>
using BridgeResult = Expected<T, BridgeError>;

using tarnwick::ProjectInfo;

struct Settings {
    bool group_projects { false };
    bool show_hidden_files { false };
    bool show_archive { false };
};

// Only the settings named here change; each is named at most once.
struct SettingsChange {
    std::optional<bool> group_projects;
    std::optional<bool> show_hidden_files;
    std::optional<bool> show_archive;
};

enum class UpdateSource {
    Release,
    Ci,
};

struct UpdateRequest {
    std::optional<UpdateSource> source;
    std::optional<std::string> branch;
    std::optional<std::uint64_t> run_id;
    bool check_only { false };
    bool build { false };
    bool force { false };
};

enum class CreateFolder {
    No,
    Yes,
};

// Called from the blocking pool's workers, several at once; every
// operation is synchronous and holds none of the shell's locks after it
// returns. Operations that report nothing drop their event when the window
// cannot be reached.
class AppBridge {
public:
    virtual ~AppBridge() = default;

    // None when no project is open.
    virtual std::optional<Project> current_project() = 0;
    // Never fails: unreadable projects are left out or listed with empty fields.
    virtual std::vector<ProjectInfo> project_summaries() = 0;
    virtual void notify_projects_changed() = 0;
    virtual BridgeResult<void> set_project_marks(std::string const& root, std::optional<bool> pinned, std::optional<bool> done) = 0;
    // Refuses a path that is not absolute; with CreateFolder::Yes makes the
    // folder and its missing parents first.
    virtual BridgeResult<Project> open_folder(std::string const& path, CreateFolder create) = 0;
    // `scene` is a timeline's scene id or a recording's line id.
    virtual void show_path(std::string const& path, std::optional<std::string> const& scene) = 0;
    virtual void show_full_screen(std::string const& path) = 0;
    // An empty list asks the window to reload everything it shows.
    virtual void notify_files_changed(std::vector<std::string> const& paths) = 0;
    // `fraction` runs from 0 to 1.
    virtual void notify_export_progress(std::string const& timeline_path, double fraction) = 0;
    virtual BridgeResult<Settings> read_settings() = 0;
    virtual BridgeResult<Settings> apply_settings_change(SettingsChange const& change) = 0;
    // Answers a JSON object describing what the updater found or did.
    virtual BridgeResult<json::Value> request_update(UpdateRequest const& request) = 0;
};

}

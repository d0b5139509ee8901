#pragma once

// The shell's side of the agent tools' bridge: each operation forwards to
// the function the window's own commands use, sends the event, or brings
// the main window forward, so an agent's work shows in the window at once.
// It holds nothing but its reference to Host and adds no lock of its own.

#include "bridge/app_bridge.h"

#include <memory>

namespace tarnwick::shell {

class Host;

class ShellBridge final : public mcp::AppBridge {
public:
    explicit ShellBridge(std::shared_ptr<Host> host);

    std::optional<Project> current_project() override;
    std::vector<ProjectInfo> project_summaries() override;
    void notify_projects_changed() override;
    mcp::BridgeResult<void> set_project_marks(std::string const& root, std::optional<bool> pinned,
        std::optional<bool> done) override;
    mcp::BridgeResult<Project> open_folder(std::string const& path, mcp::CreateFolder create) override;
    void show_path(std::string const& path, std::optional<std::string> const& scene) override;
    void show_full_screen(std::string const& path) override;
    void notify_files_changed(std::vector<std::string> const& paths) override;
    void notify_export_progress(std::string const& timeline_path, double fraction) override;
    mcp::BridgeResult<mcp::Settings> read_settings() override;
    mcp::BridgeResult<mcp::Settings> apply_settings_change(mcp::SettingsChange const& change) override;
    mcp::BridgeResult<json::Value> request_update(mcp::UpdateRequest const& request) override;

private:
    std::shared_ptr<Host> m_host;
};

}

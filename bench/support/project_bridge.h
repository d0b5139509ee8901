/*
 * Lets tools run without an application behind them: the project from the constructor comes back
 * on each query, notifications are dropped, and opening a folder or asking for an update gives an
 * error.
 */
#pragma once

// An AppBridge for benchmarks of the agent tools: it answers the project it
// was given as the open one and does nothing else.

#include "bridge/app_bridge.h"

#include <optional>
#include <utility>

namespace tarnwick::bench {

class ProjectBridge final : public mcp::AppBridge {
public:
    // Without an argument the bridge acts as if no project were open.
    explicit ProjectBridge(std::optional<Project> project = std::nullopt)
        : m_project(std::move(project))
    {
    }
    // Returns a copy, so copying the Project is part of what a benchmark measures.
    std::optional<Project> current_project() override { return m_project; }
    std::vector<mcp::ProjectInfo> project_summaries() override { return {}; }
    void notify_projects_changed() override { }
    mcp::BridgeResult<void> set_project_marks(std::string const&, std::optional<bool>, std::optional<bool>) override { return {}; }
    mcp::BridgeResult<Project> open_folder(std::string const&, mcp::CreateFolder) override { return mcp::BridgeError { "bench" }; }
    void show_path(std::string const&, std::optional<std::string> const&) override { }
    void show_full_screen(std::string const&) override { }
    void notify_files_changed(std::vector<std::string> const&) override { }
    void notify_export_progress(std::string const&, double) override { }
    mcp::BridgeResult<mcp::Settings> read_settings() override { return mcp::Settings {}; }
    // The change is dropped and default settings are returned, so a later read_settings shows no
    // trace of it.
    mcp::BridgeResult<mcp::Settings> apply_settings_change(mcp::SettingsChange const&) override { return mcp::Settings {}; }
    mcp::BridgeResult<json::Value> request_update(mcp::UpdateRequest const&) override { return mcp::BridgeError { "bench" }; }

private:
    std::optional<Project> m_project;
};

}

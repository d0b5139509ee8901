#pragma once

// An AppBridge for tests and benchmarks where the window is not there: every
// event is dropped and every other operation is inert. It answers the
// project it was given, if any, as the open one. For programs that link
// tarnwick_mcp.

#include "bridge/app_bridge.h"
#include "project/project.h"

#include <optional>
#include <utility>

namespace tarnwick::testing {

class StubBridge final : public mcp::AppBridge {
public:
    using BridgeError = mcp::BridgeError;
    using CreateFolder = mcp::CreateFolder;
    using Settings = mcp::Settings;
    using SettingsChange = mcp::SettingsChange;
    using UpdateRequest = mcp::UpdateRequest;
    template<typename T>
    using BridgeResult = mcp::BridgeResult<T>;

    StubBridge() = default;
    explicit StubBridge(Project project)
        : m_project(std::move(project))
    {
    }

    std::optional<Project> current_project() override { return m_project; }
    std::vector<ProjectInfo> project_summaries() override { return {}; }
    void notify_projects_changed() override { }
    BridgeResult<void> set_project_marks(std::string const&, std::optional<bool>, std::optional<bool>) override { return {}; }
    BridgeResult<Project> open_folder(std::string const&, CreateFolder) override { return BridgeError { "not in tests" }; }
    void show_path(std::string const&, std::optional<std::string> const&) override { }
    void show_full_screen(std::string const&) override { }
    void notify_files_changed(std::vector<std::string> const&) override { }
    void notify_export_progress(std::string const&, double) override { }
    BridgeResult<Settings> read_settings() override { return Settings {}; }
    BridgeResult<Settings> apply_settings_change(SettingsChange const&) override { return Settings {}; }
    BridgeResult<json::Value> request_update(UpdateRequest const&) override { return BridgeError { "not in tests" }; }

private:
    std::optional<Project> m_project;
};

}

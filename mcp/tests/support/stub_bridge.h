#pragma once

// An AppBridge for tests of the transport: the endpoint and the message
// handling only pass it through, so every operation is inert.

#include "bridge/app_bridge.h"

namespace tarnwick::mcp::testing {

class StubBridge final : public AppBridge {
public:
    std::optional<Project> current_project() override { return std::nullopt; }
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
};

}

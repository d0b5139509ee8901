#pragma once

// The desktop shell's shared state: one record built at start-up and
// shared by the framework, every command while it runs, the MCP endpoint
// task and the bridge the agent tools use.
//
// Lock rules. No operation holds two of Host's locks at once, and none
// holds one while it sends an event or waits for another task; each lock
// below is taken alone:
// - the current project's read-write lock, held only while the project is
//   copied or replaced;
// - the watcher lock, held only while the watcher is swapped;
// - the MCP status lock, held only while the status is copied or replaced;
// - the project list scan's own lock (see ProjectListScan);
// - the project lists lock, held for one load-change-save of projects.json
//   (opening, forgetting, seeding), so that no change of the list is lost;
// - the opening lock, held by one opening from its watcher start to its
//   move to the front of the list: openings that overlap run one after
//   the other, so the watcher always watches the current project. It is
//   the one lock under which others are taken, one at a time;
// - the settings lock, held by one settings change from its read of
//   settings.json to its event, so changes and revisions stay in order.

#include "bridge/app_bridge.h"
#include "json/json.h"
#include "lib/mcp_status.h"
#include "lib/project_list_scan.h"
#include "lib/shell_error.h"
#include "lib/window_layer.h"
#include "project/project.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace tarnwick::shell {

class Host;
class ProjectWatcher;
class Runtime;

struct HostConfig {
    std::shared_ptr<WindowLayer> window;
    std::filesystem::path config_folder;
    // Only a secure web URL without user, password, query or fragment.
    std::optional<std::string> service_base_url;
    // Must outlive the Host.
    Runtime* runtime { nullptr };
};

class Host {
public:
    [[nodiscard]] static std::shared_ptr<Host> create(HostConfig config);
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;
    ~Host();

    WindowLayer& window() const { return *m_window; }
    std::shared_ptr<WindowLayer> const& window_handle() const { return m_window; }
    std::filesystem::path const& config_folder() const { return m_config_folder; }
    // The configuration folder joined with "reviews", where opened
    // projects keep their review side files.
    std::filesystem::path reviews_folder() const { return m_config_folder / "reviews"; }
    std::optional<std::string> const& service_base_url() const { return m_service_base_url; }
    Runtime& runtime() const { return *m_runtime; }

    // A copy of the current project (its root and a shared reference to
    // its state), or none before the first opening. The copy stays usable
    // after another folder opens.
    [[nodiscard]] std::optional<Project> current_project() const;
    // Only the opening replaces the project; it is never cleared.
    void set_current_project(Project project);

    // Stores the new watcher and answers the old one, which the caller
    // drops after the lock is released.
    [[nodiscard]] std::unique_ptr<ProjectWatcher> replace_watcher(std::unique_ptr<ProjectWatcher> watcher);

    [[nodiscard]] McpStatus mcp_status() const;
    void store_mcp_status(McpStatus status);

    ProjectListScan& project_list_scan() { return m_scan; }
    std::mutex& project_lists_lock() { return m_lists_mutex; }
    std::mutex& opening_lock() { return m_opening_mutex; }
    std::mutex& settings_lock() { return m_settings_mutex; }
    // Under the settings lock only.
    std::uint64_t next_settings_revision() { return ++m_settings_revision; }

private:
    explicit Host(HostConfig config);

    std::shared_ptr<WindowLayer> m_window;
    std::filesystem::path m_config_folder;
    std::optional<std::string> m_service_base_url;
    Runtime* m_runtime;

    mutable std::shared_mutex m_project_mutex;
    std::optional<Project> m_project;

    std::mutex m_watcher_mutex;
    std::unique_ptr<ProjectWatcher> m_watcher;

    mutable std::mutex m_status_mutex;
    McpStatus m_status;

    ProjectListScan m_scan;
    std::mutex m_lists_mutex;
    std::mutex m_opening_mutex;
    std::mutex m_settings_mutex;
    std::uint64_t m_settings_revision { 0 };
};

// The current project, or the error "no project is open".
[[nodiscard]] ShellResult<Project> require_open_project(Host const& host);

}

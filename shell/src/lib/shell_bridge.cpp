#include "lib/shell_bridge.h"

#include "lib/events.h"
#include "lib/host.h"
#include "lib/open_project.h"
#include "lib/project_marks.h"
#include "lib/project_summaries.h"
#include "lib/settings.h"

#include "update/update_request.h"

#include "file_system.h"
#include "os_error.h"

namespace tarnwick::shell {

namespace {

mcp::BridgeError bridge_error(std::string message)
{
    return mcp::BridgeError { std::move(message) };
}

// The application as the update hand-over sees it: the exit request goes
// to the window's event loop, so the ordinary exit work runs.
class WindowAppHandle final : public update::AppHandle {
public:
    explicit WindowAppHandle(std::shared_ptr<WindowLayer> window)
        : m_window(std::move(window))
    {
    }

    bool request_exit(int code) override
    {
        return m_window->request_exit(code);
    }

    // GTK and WebKit hold nothing that must be let go before the process
    // ends: WebKit's helper processes end when their connection closes.
    void clean_up_before_exit() override { }

private:
    std::shared_ptr<WindowLayer> m_window;
};

update::UpdateContext update_context(Host const& host)
{
    update::UpdateContext context;
    context.service_base_url = host.service_base_url();
    context.config_folder = host.config_folder().string();
    context.app = std::make_shared<WindowAppHandle>(host.window_handle());
    return context;
}

}

ShellBridge::ShellBridge(std::shared_ptr<Host> host)
    : m_host(std::move(host))
{
}

std::optional<Project> ShellBridge::current_project()
{
    return m_host->current_project();
}

std::vector<ProjectInfo> ShellBridge::project_summaries()
{
    return collect_project_summaries(*m_host);
}

void ShellBridge::notify_projects_changed()
{
    emit_projects_changed(m_host->window());
}

mcp::BridgeResult<void> ShellBridge::set_project_marks(std::string const& root, std::optional<bool> pinned,
    std::optional<bool> done)
{
    auto marked = shell::set_project_marks(*m_host, root, pinned, done);
    if (!marked.ok())
        return bridge_error(std::move(marked.error().message));
    return {};
}

mcp::BridgeResult<Project> ShellBridge::open_folder(std::string const& path, mcp::CreateFolder create)
{
    if (path.empty() || path.front() != '/')
        return mcp::not_an_absolute_path(path);
    if (create == mcp::CreateFolder::Yes) {
        if (auto made = platform::create_directories(path); !made.ok())
            return mcp::cannot_create(path, platform::os_error_text(made.error().code));
    }
    auto opened = open_project_folder(*m_host, path);
    if (!opened.ok())
        return bridge_error(std::move(opened.error().message));
    m_host->window().show_main_window();
    return std::move(opened.value());
}

void ShellBridge::show_path(std::string const& path, std::optional<std::string> const& scene)
{
    emit_show_path(m_host->window(), ShowPath { path, scene, false });
    m_host->window().show_main_window();
}

void ShellBridge::show_full_screen(std::string const& path)
{
    emit_show_path(m_host->window(), ShowPath { path, std::nullopt, true });
    m_host->window().show_main_window();
}

void ShellBridge::notify_files_changed(std::vector<std::string> const& paths)
{
    emit_fs_changed(m_host->window(), paths);
}

void ShellBridge::notify_export_progress(std::string const& timeline_path, double fraction)
{
    emit_export_progress(m_host->window(), timeline_path, fraction);
}

mcp::BridgeResult<mcp::Settings> ShellBridge::read_settings()
{
    auto settings = shell::read_settings(*m_host);
    if (!settings.ok())
        return bridge_error(std::move(settings.error().message));
    return settings.value();
}

mcp::BridgeResult<mcp::Settings> ShellBridge::apply_settings_change(mcp::SettingsChange const& change)
{
    auto saved = save_settings(*m_host, change);
    if (!saved.ok())
        return bridge_error(std::move(saved.error().message));
    return saved.value().settings;
}

mcp::BridgeResult<json::Value> ShellBridge::request_update(mcp::UpdateRequest const& request)
{
    auto answer = update::request_update(update_context(*m_host), request);
    if (!answer.ok())
        return bridge_error(std::move(answer.error().message));
    return std::move(answer.value());
}

}

#include "lib/host.h"

#include "lib/project_watcher.h"

#include <cassert>
#include <utility>

namespace tarnwick::shell {

std::shared_ptr<Host> Host::create(HostConfig config)
{
    assert(config.window && "a Host needs a window layer");
    assert(config.runtime && "a Host needs a runtime");
    return std::shared_ptr<Host>(new Host(std::move(config)));
}

Host::Host(HostConfig config)
    : m_window(std::move(config.window))
    , m_config_folder(std::move(config.config_folder))
    , m_service_base_url(std::move(config.service_base_url))
    , m_runtime(config.runtime)
{
}

Host::~Host() = default;

std::optional<Project> Host::current_project() const
{
    std::shared_lock lock(m_project_mutex);
    return m_project;
}

void Host::set_current_project(Project project)
{
    std::optional<Project> previous;
    {
        std::unique_lock lock(m_project_mutex);
        previous = std::exchange(m_project, std::move(project));
    }
    // The old state (and its undo histories) may end here, outside the lock.
}

std::unique_ptr<ProjectWatcher> Host::replace_watcher(std::unique_ptr<ProjectWatcher> watcher)
{
    std::lock_guard lock(m_watcher_mutex);
    return std::exchange(m_watcher, std::move(watcher));
}

McpStatus Host::mcp_status() const
{
    std::lock_guard lock(m_status_mutex);
    return m_status;
}

void Host::store_mcp_status(McpStatus status)
{
    std::lock_guard lock(m_status_mutex);
    m_status = std::move(status);
}

ShellResult<Project> require_open_project(Host const& host)
{
    auto project = host.current_project();
    if (!project)
        return ShellError { "no project is open" };
    return std::move(*project);
}

}

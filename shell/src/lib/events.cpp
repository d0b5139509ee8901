#include "lib/events.h"

#include "json/json.h"
#include "page_events.h"
#include "util/utf8.h"

namespace tarnwick::shell {

namespace {

json::Value settings_value(mcp::Settings const& settings)
{
    json::Value object = json::Value::object();
    object.push("group_projects", settings.group_projects);
    object.push("show_hidden_files", settings.show_hidden_files);
    object.push("show_archive", settings.show_archive);
    return object;
}

}

std::string settings_json(mcp::Settings const& settings)
{
    return json::write(settings_value(settings));
}

std::string saved_settings_json(SavedSettings const& saved)
{
    json::Value object = json::Value::object();
    object.push("settings", settings_value(saved.settings));
    object.push("revision", saved.revision);
    return json::write(object);
}

std::string project_info_json(ProjectInfo const& info)
{
    return json::write(project_info_to_json(info));
}

void emit_fs_changed(WindowLayer& window, std::vector<std::string> const& paths)
{
    json::Array list;
    list.reserve(paths.size());
    for (auto const& path : paths)
        list.emplace_back(path);
    json::Value object = json::Value::object();
    object.push("paths", std::move(list));
    window.emit(page_event::fs_changed, json::write(object));
}

void emit_project_folder(WindowLayer& window, std::string_view root, bool missing)
{
    json::Value object = json::Value::object();
    object.push("root", utf8::lossy(root));
    object.push("missing", missing);
    window.emit(page_event::project_folder, json::write(object));
}

void emit_project_opened(WindowLayer& window, ProjectInfo const& info)
{
    window.emit(page_event::project_opened, project_info_json(info));
}

void emit_projects_changed(WindowLayer& window)
{
    window.emit(page_event::projects_changed, "null");
}

void emit_mcp_status(WindowLayer& window, McpStatus const& status)
{
    window.emit(page_event::mcp_status, mcp_status_json(status));
}

void emit_show_path(WindowLayer& window, ShowPath const& show)
{
    json::Value object = json::Value::object();
    object.push("path", show.path);
    if (show.scene)
        object.push("scene", *show.scene);
    if (show.full_screen)
        object.push("fullScreen", true);
    window.emit(page_event::show_path, json::write(object));
}

void emit_export_progress(WindowLayer& window, std::string_view timeline_path, double fraction)
{
    json::Value object = json::Value::object();
    object.push("path", timeline_path);
    object.push("fraction", fraction);
    window.emit(page_event::export_progress, json::write(object));
}

void emit_settings(WindowLayer& window, SavedSettings const& saved)
{
    window.emit(page_event::settings, saved_settings_json(saved));
}

}

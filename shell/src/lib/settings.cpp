#include "lib/settings.h"

#include "config/config_files.h"
#include "json/json.h"
#include "lib/host.h"

#include <map>

namespace tarnwick::shell {

namespace {

mcp::Settings settings_of(json::Value const& object)
{
    std::map<std::string, json::Value> members;
    for (auto const& member : object.as_object())
        members.insert_or_assign(member.key, member.value);
    return read_view_settings(members);
}

mcp::Settings changed(mcp::Settings settings, mcp::SettingsChange const& change)
{
    if (change.group_projects)
        settings.group_projects = *change.group_projects;
    if (change.show_hidden_files)
        settings.show_hidden_files = *change.show_hidden_files;
    if (change.show_archive)
        settings.show_archive = *change.show_archive;
    return settings;
}

}

ShellResult<mcp::Settings> read_settings(Host const& host)
{
    auto read = config::read_settings_file(host.config_folder());
    if (!read.ok())
        return ShellError { mcp::settings_unreadable("settings.json", read.error().message).message };
    if (!read.value())
        return mcp::Settings {};
    return settings_of(*read.value());
}

ShellResult<SavedSettings> save_settings(Host& host, mcp::SettingsChange const& change)
{
    std::lock_guard held(host.settings_lock());
    auto read = config::read_settings_file(host.config_folder());
    if (!read.ok())
        return ShellError { mcp::settings_unsaved(read.error().message).message };
    bool const existed = read.value().has_value();
    json::Value object = existed ? std::move(*read.value()) : json::Value::object();
    auto const old_settings = settings_of(object);
    auto const new_settings = changed(old_settings, change);

    if (!existed || new_settings != old_settings) {
        object.set("group_projects", new_settings.group_projects);
        object.set("show_hidden_files", new_settings.show_hidden_files);
        object.set("show_archive", new_settings.show_archive);
        auto text = json::write(object.canonical(), json::Style::Pretty) + "\n";
        auto written = config::write_file_atomic(host.config_folder() / "settings.json", text);
        if (!written.ok())
            return ShellError { mcp::settings_unsaved(written.error().message).message };
    }
    SavedSettings saved { new_settings, host.next_settings_revision() };
    emit_settings(host.window(), saved);
    return saved;
}

}

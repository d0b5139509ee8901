// The settings tools and update_app: the app's three view settings, read
// and changed as the user does on the Settings page, and the self-update.
// All three work while no project is open.

#include "bridge/app_bridge.h"
#include "tools/argument.h"
#include "update/request/release_site.h"
#include "tools/schema.h"
#include "tools/tool_groups.h"
#include "tools/update_request.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

// One table serves the schema of change_settings and the answer of
// get_settings, so the two cannot tell different stories.
struct SettingRow {
    std::string_view name;
    std::string_view label;
    std::string_view group;
    std::string_view description;
    bool Settings::*value;
    std::optional<bool> SettingsChange::*change;
};

constexpr SettingRow setting_rows[] = {
    { "group_projects", "Group projects", "Project list",
        "List projects in the groups the agent gives them, such as History videos, instead of one list by recent activity.",
        &Settings::group_projects, &SettingsChange::group_projects },
    { "show_hidden_files", "Show hidden files", "Files panel",
        "Show files and folders whose names start with a dot in the files panel.",
        &Settings::show_hidden_files, &SettingsChange::show_hidden_files },
    { "show_archive", "Show archive", "Files panel",
        "Show what was archived at the bottom of the files panel, to restore it or delete it for good.",
        &Settings::show_archive, &SettingsChange::show_archive },
};

SettingRow const* find_setting(std::string_view name)
{
    for (auto const& row : setting_rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

json::Value settings_answer(Settings const& settings)
{
    json::Value list = json::Value::array();
    for (auto const& row : setting_rows) {
        json::Value setting = json::Value::object();
        setting.push("description", json::Value(row.description));
        setting.push("group", json::Value(row.group));
        setting.push("label", json::Value(row.label));
        setting.push("name", json::Value(row.name));
        setting.push("section", json::Value("General"));
        setting.push("value", json::Value(settings.*row.value));
        list.push(std::move(setting));
    }
    json::Value answer = json::Value::object();
    answer.push("settings", std::move(list));
    return answer;
}

ToolOutcome get_settings(ToolCall const& call)
{
    auto settings = call.bridge.read_settings();
    if (!settings.ok())
        return tool_error(settings.error());
    return settings_answer(settings.value());
}

ToolError no_such_setting(std::string_view key)
{
    std::string names;
    for (auto const& row : setting_rows) {
        if (!names.empty())
            names += ", ";
        names += row.name;
    }
    return { "there is no setting called \"" + std::string(key) + "\"; the settings are " + names };
}

// Every member is checked before anything changes, in key order, so the
// fault reported does not depend on how the client ordered them.
ToolOutcome change_settings(ToolCall const& call)
{
    std::vector<json::Member const*> members;
    for (auto const& member : call.arguments.as_object())
        members.push_back(&member);
    std::stable_sort(members.begin(), members.end(), [](auto const* a, auto const* b) { return a->key < b->key; });
    SettingsChange change;
    for (auto const* member : members) {
        auto const* row = find_setting(member->key);
        if (!row)
            return no_such_setting(member->key);
        if (!member->value.is_bool())
            return must_be_true_or_false(member->key);
        change.*row->change = member->value.as_bool();
    }
    if (members.empty())
        return ToolError { "name at least one setting to change; get_settings lists them" };
    auto settings = call.bridge.apply_settings_change(change);
    if (!settings.ok())
        return tool_error(settings.error());
    return settings_answer(settings.value());
}

json::Value change_settings_schema()
{
    json::Value named = json::Value::object();
    std::vector<SettingRow const*> rows;
    for (auto const& row : setting_rows)
        rows.push_back(&row);
    std::sort(rows.begin(), rows.end(), [](auto const* a, auto const* b) { return a->name < b->name; });
    for (auto const* row : rows)
        named.push(std::string(row->name), boolean_property(row->description));
    return object_schema(std::move(named), {});
}

ToolOutcome update_app(ToolCall const& call)
{
    auto request = decode_update_request(call.arguments);
    if (!request.ok())
        return request.error();
    auto answer = call.bridge.request_update(request.value());
    if (!answer.ok())
        return tool_error(answer.error());
    return std::move(answer.value());
}

constexpr ToolEntry entries[] = {
    { "get_settings", "Get settings",
        "The app's settings, as its Settings page shows them: each one's value, with its name, what it does and where it sits on the page.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::None, get_settings },
    { "change_settings", "Change settings",
        "Change some of the app's settings, as the user would on its Settings page; the window follows at once. Leave out a setting to keep it as it is. Change a setting only when the user asks.",
        change_settings_schema, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::None, change_settings },
};

// update_app ends the catalogue.
constexpr ToolEntry update_entries[] = {
    { "update_app", "Update app",
        "Update Tarnwick Ossel to a newer build and restart it. It finds the build, checks the downloaded installer against the size and SHA-256 its build recorded, copies the app's settings folder to a dated backup beside it, then answers and closes: the installer runs, and the app opens again on its own in under a minute. Projects are never touched. Your connection to the app drops while it installs, so reconnect to the tarnwick-ossel server afterwards and call update_app with check_only to confirm what is running (lastUpdate says whether the install worked). By default it takes the newest build of the channel the running app came from: a release build updates from " TARNWICK_RELEASE_SITE_HOST_TEXT ", a trial build from the newest CI build of master. A build that is already running or older than it is refused unless force is set. A development build, made by hand without a build identity, can check for updates but not install them. Call it only when the user asks for an update: it closes their window.",
        update_app_schema,
        ReadOnly::No, Destructive::Yes, OpenWorld::Yes, Gate::None, update_app },
};

}

std::span<ToolEntry const> settings_tools()
{
    return entries;
}

std::span<ToolEntry const> update_tools()
{
    return update_entries;
}

}

#include "lib/activity.h"

#include "config/config_files.h"
#include "json/json.h"

#include "file_io.h"

#include <cerrno>

namespace tarnwick::shell {

namespace {

std::filesystem::path activity_path(std::filesystem::path const& config_folder)
{
    return config_folder / "activity.json";
}

}

ActivityRead read_activity_file(std::filesystem::path const& config_folder)
{
    ActivityRead const unreadable { {}, true };
    auto text = platform::read_file(activity_path(config_folder).string());
    if (!text.ok())
        return text.error().code == ENOENT ? ActivityRead {} : unreadable;
    auto parsed = json::parse(text.value());
    if (!parsed.ok() || !parsed.value().is_object())
        return unreadable;
    auto const* projects = parsed.value().find("projects");
    if (!projects)
        return {};
    auto marks = read_marks(*projects);
    if (!marks.ok())
        return unreadable;
    return { std::move(marks.value()), false };
}

Marks read_activity(std::filesystem::path const& config_folder)
{
    return read_activity_file(config_folder).marks;
}

std::string activity_text(Marks const& marks)
{
    json::Value projects = json::Value::object();
    for (auto const& [root, mark] : marks) {
        json::Value entry = json::Value::object();
        entry.push("fingerprint", mark.fingerprint);
        entry.push("at", mark.at);
        projects.push(root, std::move(entry));
    }
    json::Value activity = json::Value::object();
    activity.push("projects", std::move(projects));
    return json::write(activity, json::Style::Pretty);
}

void write_activity(std::filesystem::path const& config_folder, Marks const& marks)
{
    (void)config::write_file_atomic(activity_path(config_folder), activity_text(marks));
}

}

// The project tools: finding, creating, opening, describing and marking
// projects. Five run without an open project; set_project and list_pages
// work on the open one.

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "file_system.h"
#include "json/json.h"
#include "json/record_write.h"
#include "paths/paths.h"
#include "project/manifest.h"
#include "project/project.h"
#include "requests/page_requests.h"
#include "services/collect_pages.h"
#include "services/project_scan.h"
#include "services/project_setup.h"
#include "services/project_summary.h"
#include "tools/argument.h"
#include "tools/schema.h"
#include "tools/tool_answers.h"
#include "tools/tool_groups.h"
#include "util/utf8.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick::mcp {

namespace {

json::Value path_list(Result<std::vector<Entry>> const& entries)
{
    json::Value paths = json::Value::array();
    for (auto const& entry : entries.value())
        paths.push(json::Value(entry.path));
    return paths;
}

// The arguments, each declared once for the schema and the reading.
constexpr Text<Need::Required> folder_path { "path", "Absolute path of the folder." };
constexpr Text<> group { "group", "The group the app lists it under, e.g. \"History videos\"." };
constexpr std::string_view project_kinds[] = { "history", "ambient" };
constexpr Choice kind { "kind", "Start from that kind's pages. Leave out for the plain Video and Script pages.", project_kinds };
constexpr Text<> title { "title", "The project's name in the app, e.g. \"The fall of Rome\". Default: the folder's name." };
constexpr Text<> new_group { "group", "Projects with the same group are listed together, e.g. \"Ambient soundscapes\"." };
constexpr List<> pages { "pages", "Page file names in tarnwick/, in the order to list them, e.g. [\"Video.md\", \"Script.md\"]. Pages left out follow by name.", [] { return string_property(); } };
constexpr Text<> new_title { "title" };
constexpr TrueOrFalse done { "done" };
constexpr Text<> project_path { "path", "Absolute path of a project the app lists. Default: the open project." };
constexpr TrueOrFalse pinned { "pinned" };
constexpr Flag create { "create", "Create the folder if it does not exist. Default false." };

ToolOutcome get_project(ToolCall const& call)
{
    auto project = call.bridge.current_project();
    if (!project) {
        json::Value answer = json::Value::object();
        answer.push("hint", json::Value("Ask the user to open a project folder in Tarnwick Ossel, or call open_project."));
        answer.push("open", json::Value(false));
        return answer;
    }
    auto& state = project->state();
    auto timelines = find_timelines(state);
    if (!timelines.ok())
        return tool_error(timelines.error());
    auto recordings = find_recordings(state);
    if (!recordings.ok())
        return tool_error(recordings.error());
    auto pages = project_pages(state);
    if (!pages.ok())
        return tool_error(pages.error());
    auto answer = project_answer(pages.value(), call.bridge);
    answer.set("recordings", path_list(recordings));
    answer.set("timelines", path_list(timelines));
    return answer;
}

ToolOutcome list_projects(ToolCall const& call)
{
    std::optional<std::string> open_root;
    if (auto open = call.bridge.current_project())
        open_root = project_summary(*open).root;
    auto list = call.bridge.project_summaries();
    std::stable_sort(list.begin(), list.end(), project_list_order);
    json::Value projects = json::Value::array();
    for (auto const& info : list)
        projects.push(project_info_json(info, open_root == info.root));
    json::Value answer = json::Value::object();
    answer.push("projects", std::move(projects));
    return answer;
}

ToolOutcome create_project(ToolCall const& call)
{
    auto path = folder_path.read(call.arguments);
    if (!path.ok())
        return path.error();
    auto project = call.bridge.open_folder(std::string(path.value()), CreateFolder::Yes);
    if (!project.ok())
        return tool_error(project.error());
    auto& state = project.value().state();
    bool const was_set_up = has_data_files(state);

    std::optional<ProjectKind> project_kind;
    if (auto kind_text = kind.read(call.arguments)) {
        project_kind = parse_project_kind(*kind_text);
        if (!project_kind)
            return ToolError { "kind is \"history\" or \"ambient\", not \"" + std::string(*kind_text) + "\"" };
    }
    auto pages = set_up_project(state, title.read(call.arguments), group.read(call.arguments), project_kind);
    if (!pages.ok())
        return tool_error(pages.error());
    // New pages are the agent's starting point, not changes for the user
    // to review; a project set up before keeps what the user has seen.
    if (!was_set_up) {
        auto seen = mark_pages_seen(state);
        if (!seen.ok())
            return tool_error(seen.error());
    }
    call.bridge.notify_files_changed({});
    call.bridge.notify_projects_changed();
    return project_answer(pages.value(), call.bridge);
}

ToolOutcome set_project(ToolCall const& call)
{
    std::optional<std::vector<std::string>> order;
    if (auto const* given = pages.read(call.arguments)) {
        if (!given->is_array())
            return ToolError { "\"pages\" must be a list of names" };
        order.emplace();
        for (auto const& name : given->as_array()) {
            if (!name.is_string())
                return ToolError { "each of \"pages\" must be a file name" };
            order->push_back(name.as_string());
        }
    }
    auto manifest = set_manifest(call.state(), new_title.read(call.arguments), new_group.read(call.arguments), std::move(order));
    if (!manifest.ok())
        return tool_error(manifest.error());
    call.bridge.notify_files_changed({ manifest_path() });
    call.bridge.notify_projects_changed();
    return json::to_value(std::move(manifest).value());
}

// The project list holds final paths; a path that cannot be resolved (it
// does not exist, say) is looked up as given.
std::string root_text(std::string_view path)
{
    auto resolved = platform::final_path(std::string(path));
    if (!resolved.ok())
        return std::string(path);
    return utf8::lossy(resolved.value());
}

ToolOutcome mark_project(ToolCall const& call)
{
    std::string root;
    if (auto path = project_path.read(call.arguments)) {
        root = root_text(*path);
    } else {
        auto open = call.bridge.current_project();
        if (!open)
            return ToolError { "no project is open: pass the project's path" };
        root = project_summary(*open).root;
    }
    auto pin = pinned.read(call.arguments);
    if (!pin.ok())
        return pin.error();
    auto finished = done.read(call.arguments);
    if (!finished.ok())
        return finished.error();
    if (!pin.value() && !finished.value())
        return ToolError { "say pinned, done or both" };
    auto marked = call.bridge.set_project_marks(root, pin.value(), finished.value());
    if (!marked.ok())
        return tool_error(marked.error());

    json::Value project;
    for (auto const& info : call.bridge.project_summaries()) {
        if (info.root == root) {
            project = project_info_json(info);
            break;
        }
    }
    json::Value answer = json::Value::object();
    answer.push("project", std::move(project));
    answer.push("root", json::Value(root));
    return answer;
}

ToolOutcome list_pages(ToolCall const& call)
{
    auto pages = project_pages(call.state());
    if (!pages.ok())
        return tool_error(pages.error());
    return pages_json(pages.value());
}

ToolOutcome open_project(ToolCall const& call)
{
    auto path = folder_path.read(call.arguments);
    if (!path.ok())
        return path.error();
    auto project = call.bridge.open_folder(std::string(path.value()), create.read(call.arguments) ? CreateFolder::Yes : CreateFolder::No);
    if (!project.ok())
        return tool_error(project.error());
    auto const summary = project_summary(project.value());
    json::Value answer = json::Value::object();
    answer.push("name", json::Value(summary.name));
    answer.push("open", json::Value(true));
    answer.push("root", json::Value(summary.root));
    return answer;
}

constexpr ToolEntry entries[] = {
    { "get_project", "Get project",
        "The project folder open in the app (name, absolute root, title, group), its pages and its timelines. Call this first.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::None, get_project },
    { "list_projects", "List projects",
        "Every project the app lists, pinned ones first, then the most recently changed (as the app lists them, ungrouped): its folder, title, group, whether it has its tarnwick/ folder, whether a page changed since the user last looked, whether it is pinned or done, when its pages last changed (activity, milliseconds since 1970), and which one is open.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::None, list_projects },
    { "create_project", "Create project",
        "Set a folder up as a project and open it in the app: tarnwick/ with project.json, a Video page over the project's timeline (an existing one, or a new one at media/Video) and a Script page if it has no notes yet. With a kind, it starts from that kind's pages instead: \"history\" gives Overview, Video, Script and Packaging; \"ambient\" gives Overview, Video (repeat on, for a loop) and Packaging. A folder that is set up already keeps its pages and takes the title and group. The folder is created if missing.",
        schema_of<folder_path, group, kind, title>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::None, create_project },
    { "set_project", "Set project",
        "Change the open project's title, its group, or the order of its pages, in tarnwick/project.json. Leave out what stays; an empty title or group clears it.",
        schema_of<new_group, pages, new_title>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::OpenProject, set_project },
    { "mark_project", "Mark project",
        "Pin a project to the top of the user's project list, or mark it done (it stays listed, greyed out), in its tarnwick/project.json. Neither moves it among the others. Leave out a mark to keep it as it is. A project is pinned or done, never both: marking it done unpins it, and pinning it marks it not done, so asking for both at once is refused. Mark a project done once it is finished; pin or unpin only when the user asks.",
        schema_of<done, project_path, pinned>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::None, mark_project },
    { "list_pages", "List pages",
        "The open project's pages in order, each with its path, title and whether it changed since the user last looked at it. A project without tarnwick/ lists its timelines, recordings and Markdown files instead.",
        no_arguments, ReadOnly::Yes, Destructive::No, OpenWorld::No, Gate::OpenProject, list_pages },
    { "open_project", "Open project",
        "Open a folder in the app as the project, replacing the one open now. Use only when the user asks for a different project.",
        schema_of<folder_path, create>, ReadOnly::No, Destructive::No, OpenWorld::No, Gate::None, open_project },
};

}

std::span<ToolEntry const> project_tools()
{
    return entries;
}

}

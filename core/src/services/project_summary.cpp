#include "services/project_summary.h"

#include "project/project.h"
#include "project/unicode_lower.h"
#include "util/utf8.h"

#include <utility>

namespace tarnwick {

ProjectInfo project_summary(Project const& project)
{
    ProjectInfo info;
    info.name = utf8::lossy(project.state().name);
    info.root = utf8::lossy(project.root());
    return info;
}

bool project_list_order(ProjectInfo const& a, ProjectInfo const& b)
{
    if (a.pinned != b.pinned)
        return a.pinned;
    if (a.activity.has_value() != b.activity.has_value())
        return a.activity.has_value();
    if (a.activity && *a.activity != *b.activity)
        return *a.activity > *b.activity;
    auto const a_title = unicode_lower(a.title.value_or(a.name));
    auto const b_title = unicode_lower(b.title.value_or(b.name));
    if (a_title != b_title)
        return a_title < b_title;
    return a.root < b.root;
}

json::Value project_info_to_json(ProjectInfo const& info)
{
    json::Value object = json::Value::object();
    object.push("name", info.name);
    object.push("root", info.root);
    if (info.title)
        object.push("title", *info.title);
    if (info.group)
        object.push("group", *info.group);
    if (info.status)
        object.push("status", *info.status);
    object.push("setUp", info.set_up);
    object.push("updated", info.updated);
    object.push("pinned", info.pinned);
    object.push("done", info.done);
    if (info.activity)
        object.push("activity", *info.activity);
    return object;
}

}

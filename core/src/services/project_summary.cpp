#include "services/project_summary.h"

#include "project/project.h"

#include <utility>

namespace tarnwick {

ProjectInfo project_summary(Project const& project)
{
    ProjectInfo info;
    info.name = project.state().name;
    info.root = json::utf8_lossy(project.root());
    return info;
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

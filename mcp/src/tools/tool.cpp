#include "tools/tool.h"

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "project/project.h"

#include <cassert>

namespace tarnwick::mcp {

ToolError tool_error(CoreError const& error)
{
    return { error.message() };
}

ToolError tool_error(PathError const& error)
{
    return tool_error(CoreError(error));
}

ToolError tool_error(TextError const& error)
{
    return { error.message };
}

Project const& ToolCall::gated_project() const
{
    assert(project && "only a gated tool has the open project");
    return *project;
}

ProjectState& ToolCall::state() const
{
    return gated_project().state();
}

}

#include "tools/timeline_steps.h"

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "project/project.h"
#include "tools/shared_arguments.h"

#include <utility>

namespace tarnwick::mcp {

Expected<std::string, ToolError> timeline_argument(ToolCall const& call)
{
    auto requested = timeline_path.read(call.arguments);
    if (!requested.ok())
        return requested.error();
    auto folder = timeline_folder(call.state(), requested.value());
    if (!folder.ok())
        return tool_error(folder.error());
    return std::move(folder).value();
}

Expected<TimelineItem, ToolError> timeline_item_arguments(ToolCall const& call, Text<Need::Required> const& item)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto id = item.read(call.arguments);
    if (!id.ok())
        return id.error();
    return TimelineItem { std::move(folder).value(), std::string(id.value()) };
}

Expected<TimelineEdit, ToolError> edit_and_notify(ToolCall const& call, std::string const& folder, TimelineOp op)
{
    auto edit = edit_timeline(call.state(), folder, std::move(op));
    if (!edit.ok())
        return tool_error(edit.error());
    call.bridge.notify_files_changed({ folder });
    return std::move(edit).value();
}

}

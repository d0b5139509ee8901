#include "tools/timeline_steps.h"

#include "bridge/app_bridge.h"
#include "error/core_error.h"
#include "history/timeline_file.h"
#include "project/project.h"
#include "tools/arguments.h"

#include <utility>

namespace tarnwick::mcp {

Expected<std::string, ToolError> timeline_argument(ToolCall const& call)
{
    auto requested = required_text_argument(call.arguments, "timeline");
    if (!requested.ok())
        return requested.error();
    auto folder = timeline_folder(call.state(), requested.value());
    if (!folder.ok())
        return tool_error(folder.error());
    return std::move(folder).value();
}

Expected<TimelineItem, ToolError> timeline_item_arguments(ToolCall const& call, std::string_view key)
{
    auto folder = timeline_argument(call);
    if (!folder.ok())
        return folder.error();
    auto id = required_text_argument(call.arguments, key);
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

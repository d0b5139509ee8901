#pragma once

// What every timeline tool does the same way: reading and resolving the
// `timeline` argument, and one edit saved with its undo step and told to
// the window.

#include "history/timeline_history.h"
#include "timeline/timeline_op.h"
#include "tools/argument.h"
#include "tools/tool.h"

#include <string>
#include <string_view>

namespace tarnwick::mcp {

// Reads `timeline` (required text) and answers the timeline's folder: the
// path normalised, a last "metadata.json" dropped. Fails with the
// required-text refusal, the path rules' refusals, or the core's message
// that it does not exist or is not a timeline.
[[nodiscard]] Expected<std::string, ToolError> timeline_argument(ToolCall const& call);

// A scene or part of a timeline: `timeline`, then the id `item` read next.
struct TimelineItem {
    std::string folder;
    std::string id;
};
[[nodiscard]] Expected<TimelineItem, ToolError> timeline_item_arguments(ToolCall const& call, Text<Need::Required> const& item);

// One edit through the project's shared undo history (the window's edits
// go through the same one); on success, also when it changed nothing, the
// window is told the folder changed. A refusal changes and tells nothing.
[[nodiscard]] Expected<TimelineEdit, ToolError> edit_and_notify(ToolCall const& call, std::string const& folder,
    TimelineOp op);

}

#pragma once

// The JSON forms of project-model records in tool answers: keys in
// ascending byte order, as every tool answer has them. (The window gets
// the same records in their declared order from the core's writers.)

#include "json/json.h"
#include "project/entry.h"
#include "services/collect_pages.h"
#include "services/project_summary.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mcp {

class AppBridge;

// {"activity"?, "done", "group"?, "name", "open"?, "pinned", "root",
// "setUp", "status"?, "title"?, "updated"}; `open` only when given.
[[nodiscard]] json::Value project_info_json(ProjectInfo const& info, std::optional<bool> open = {});

// {"hidden", "kind", "media", "name", "path", "review"? (only true),
// "size"? (when known)}, as the listings write it.
[[nodiscard]] json::Value entry_json(Entry const& entry);

// The tool result of {"entries": [entry_json of each]}, written straight
// from the entries: the bytes json::write(tool_result(...)) gives for that
// answer.
[[nodiscard]] std::string entries_result_text(std::vector<Entry> const& entries);

// {"group"?, "pages": [{"entry", "title", "updated"}], "setUp", "title"?}.
[[nodiscard]] json::Value pages_json(Pages const& pages);

// The pages object with "name", "open": true and "root" of the project open
// when it is made; without the three when none is open.
[[nodiscard]] json::Value project_answer(Pages const& pages, AppBridge& bridge);

}

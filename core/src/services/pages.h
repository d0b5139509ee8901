#pragma once

// The project's pages in the manifest's order, and the viewing of one
// page: what it looked like when the person last saw it, with its present
// content recorded as seen.

#include "error/core_error.h"
#include "json/json.h"
#include "services/collect_pages.h"
#include "timeline/timeline.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

struct PageSeen {
    // Nothing was recorded as seen under the page's path before.
    bool first { true };
    // A Markdown page's text as recorded before this viewing.
    std::optional<std::string> text;
    // Each linked timeline's recorded form, by its key.
    std::map<std::string, Timeline> timelines;
};

// {"setUp", "title"?, "group"?, "pages": [{"entry", "title", "updated"}]};
// the sources stay out.
[[nodiscard]] json::Value pages_to_json(Pages const& pages);

// The pages of the project in the manifest's order. Fails only with a
// listing's error.
[[nodiscard]] Result<Pages> project_pages(ProjectState& state);

// Path; Missing for a missing path and for one no folder listing shows (a
// timeline's own metadata.json); a failing listing of the parent. Unreadable
// content records nothing. A failed write of the seen file is not reported.
[[nodiscard]] Result<PageSeen> see_page(ProjectState& state, std::string_view path);

// {"first", "text"?, "timelines": {key: timeline}}.
[[nodiscard]] json::Value page_seen_to_json(PageSeen const& seen);

}

#pragma once

// The summary of one project that project lists show and the agent tools
// report.

#include "json/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

class Project;

struct ProjectInfo {
    std::string name;
    // The canonical root folder, invalid UTF-8 replaced by U+FFFD.
    std::string root;
    std::optional<std::string> title;
    std::optional<std::string> group;
    std::optional<std::string> status;
    bool set_up { false };
    bool updated { false };
    bool pinned { false };
    bool done { false };
    // Milliseconds since 1970-01-01 UTC of the last recorded activity.
    std::optional<std::uint64_t> activity;

    friend bool operator==(ProjectInfo const&, ProjectInfo const&) = default;
};

// The open project's name and root, each with invalid UTF-8 replaced by
// U+FFFD (both are file-system bytes); every other field empty. Cannot fail.
[[nodiscard]] ProjectInfo project_summary(Project const& project);

// The project list's order, for a stable sort: pinned before not pinned;
// then one with an activity before one without, the later first; then the
// Unicode lower-case title (the name when there is none) and then the root,
// each in ascending byte order.
[[nodiscard]] bool project_list_order(ProjectInfo const& a, ProjectInfo const& b);

// The record's object with its keys in field order ("name", "root",
// "title"?, "group"?, "status"?, "setUp", "updated", "pinned", "done",
// "activity"?); an absent field has no key, an empty present text is kept.
// Call canonical() on it for the generic key order.
[[nodiscard]] json::Value project_info_to_json(ProjectInfo const& info);

}

#pragma once

// activity.json in the configuration folder (beside projects.json): for
// each listed root, the fingerprint of what the person sees of the project
// and when it last changed. Marks are never removed.

#include "services/project_scan.h"

#include <filesystem>
#include <map>
#include <string>

namespace tarnwick::shell {

using Marks = std::map<std::string, Mark>;

struct ActivityRead {
    Marks marks;
    // The file is there but could not be read as activity marks.
    bool unreadable { false };
};

// The marks under "projects" (other keys ignored; no "projects" is none).
// Anything unreadable, a mark lacking a field included, reads as no marks.
[[nodiscard]] ActivityRead read_activity_file(std::filesystem::path const& config_folder);
[[nodiscard]] Marks read_activity(std::filesystem::path const& config_folder);

// {"projects": {root: {"fingerprint", "at"}, …}} pretty with a two-space
// indent, roots in byte order, no final newline.
[[nodiscard]] std::string activity_text(Marks const& marks);

// Replaces activity.json atomically; a failure is dropped.
void write_activity(std::filesystem::path const& config_folder, Marks const& marks);

}

#pragma once

// One listed project's row in the project list: what its own files say
// (title, group, marks, status, set-up, changed pages) and its activity,
// which moves only when its fingerprint (everything the person would see
// change: pages, the timelines they show, the set-up) changes.

#include "lib/activity.h"
#include "project/project.h"
#include "services/collect_pages.h"
#include "services/project_summary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::shell {

// The digest of a project's pages answer: "set up" or "found", then per
// page its path, the size of a page that is not Markdown, and each source's
// key and content (a timeline as its document text with every part's
// selection removed, so choosing an option is no activity); each item's
// bytes followed by 0xFF. Answers the 16 hex digits and the latest
// modification time of the files it read, when the store gives any.
struct Fingerprint {
    std::string digest;
    std::optional<std::int64_t> latest;
};
[[nodiscard]] Fingerprint project_fingerprint(ProjectState& state, Pages const& pages);

// The row of `root` (as listed), or none when it is not an existing folder.
// `current` is used instead of opening the root again when its root text is
// the listed one. Adds or moves the root's mark in `marks` when the
// fingerprint is new; `now` is the listing's time (ms since 1970). Never
// fails: what cannot be read leaves its field empty.
[[nodiscard]] std::optional<ProjectInfo> scan_project_status(std::string const& root,
    std::optional<Project> const& current, std::string const& reviews_folder, Marks& marks, std::uint64_t now);

class ProjectStatusCache;

// The same, taking the row from `cache` when none of the project's files
// changed since it was read, and keeping what it reads there.
[[nodiscard]] std::optional<ProjectInfo> scan_project_status(std::string const& root,
    std::optional<Project> const& current, std::string const& reviews_folder, Marks& marks, std::uint64_t now,
    ProjectStatusCache& cache);

}

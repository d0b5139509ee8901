#pragma once

// Setting a folder up as a project: a first timeline when it has none, a
// starting set of pages chosen by the kind of video, and the manifest. Also
// the making of new timeline and recording folders.

#include "error/core_error.h"
#include "services/collect_pages.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

enum class ProjectKind {
    History,
    Ambient,
};

// "history" or "ambient" after trimming and ASCII lower-casing; none for
// anything else, the empty text included.
[[nodiscard]] std::optional<ProjectKind> parse_project_kind(std::string_view text);

// The id of a new timeline or recording folder: `prefix` and the 32-bit
// djb2 hash of the folder's project path as 8 lower-case hex digits
// ("timeline-" and media/Video give timeline-526dabeb).
[[nodiscard]] std::string folder_id(std::string_view prefix, std::string_view folder);

// The first free page name of `base`, "{base} 2", "{base} 3", ...: free when
// its file name is neither among `used` (full lower-case forms) nor present
// in the data folder. The chosen name's lower-case file name joins `used`.
[[nodiscard]] std::string unique_page_name(ProjectState& state, std::string_view base, std::set<std::string>& used);

// Makes the project set up and answers its pages. A project already set up
// only gets its title and group changed. Otherwise a first timeline is made
// when the project has none, the kind's pages are written to the data folder
// and the manifest lists them. A failing step ends it with its error;
// what was made before stays and the manifest is not written.
[[nodiscard]] Result<Pages> set_up_project(ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<ProjectKind> kind);

// A new folder named `name` (the first free numbered form when taken) in
// the existing folder `parent`, holding an empty timeline; answers its path.
// Fails as make_folder does, or with Io when the document cannot be written
// (the empty folder then stays).
[[nodiscard]] Result<std::string> create_timeline_folder(ProjectState& state, std::string_view parent,
    std::string_view name);

// The same with an empty recording.
[[nodiscard]] Result<std::string> create_recording_folder(ProjectState& state, std::string_view parent,
    std::string_view name);

}

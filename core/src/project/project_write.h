#pragma once

// Whole-file writes into the project, kept off the root, the archive folder
// itself and the own metadata.json of timelines and recordings, and the
// bookkeeping of review baselines around them.

#include "error/core_error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;
class Store;

// The most of a previous file an agent write reads as text.
inline constexpr std::uint64_t text_read_limit = 2'097'152;

// Writes `bytes` as the whole file at `path` (missing folders are made; on
// disk the file is replaced atomically). Answers the normalised path, or
// Path, ArchiveRoot, ProjectRoot, ArchiveReserved, TimelineOwnFile,
// RecordingOwnFile, Exists (a folder is there) or the store's Io failure.
// Takes no lock.
[[nodiscard]] Result<std::string> write_project_file(ProjectState& state, std::string_view path, std::string_view bytes);

// The path whose review baseline a change of the normalised `path` is: for
// a link to a file of the project that file, which the change reaches, so
// that one file has one review whichever name changed it; else `path`.
[[nodiscard]] std::string review_path(Store const& store, std::string const& path);

// The application's own write: never records a baseline, only drops one
// whose text equals what was just written.
[[nodiscard]] Result<std::string> write_without_review(ProjectState& state, std::string_view path, std::string_view bytes);

struct AgentWrite {
    std::string path;
    // The file now holds agent changes the person has not reviewed.
    bool in_review { false };
    friend bool operator==(AgentWrite const&, AgentWrite const&) = default;
};

// The agent's text write. At its first change of an existing text file the
// previous text becomes the review baseline; a later write that restores
// the baseline drops it. Besides write_project_file's refusals: TooLarge
// when the previous file is over text_read_limit, NotText when it is not
// UTF-8 (neither checked once a baseline exists). The size is checked
// before anything is read, so writing over a large video reads none of it.
[[nodiscard]] Result<AgentWrite> agent_write_text(ProjectState& state, std::string_view path, std::string_view text);

}

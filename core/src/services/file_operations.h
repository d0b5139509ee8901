#pragma once

// Creating, renaming, moving and duplicating files and folders of a
// project. Each checks everything before it changes anything, so the first
// refusal leaves the project as it was. The answers are project paths.

#include "error/core_error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

// Gives `path` the new `name` (trimmed) in the same folder, carrying its
// undo histories and review baselines along, and answers the new path; the
// old path when the name is the same. Refuses Path (bad path or name),
// Missing, ProjectRoot, ArchiveRoot, ArchiveReserved (a result in the
// archive, which also covers renaming anything inside it) and Exists when
// another item has the name. A change of letter case alone goes ahead when
// the store reports the new name only because it ignores letter case. A
// failed store rename is Io and leaves histories and baselines alone.
[[nodiscard]] Result<std::string> rename_entry(ProjectState& state, std::string_view path, std::string_view name);

// Moves `path` into the folder `folder` under the first free form of its
// name ("Clip 2.mp4"), carrying histories and baselines, and answers the
// new path; the old path when it already is in that folder. Refuses Path,
// Missing, ProjectRoot, ArchiveRoot, Missing/NotFolder for the destination,
// IntoItself and ArchiveReserved (nothing moves into the archive). Io for a
// failed store rename.
[[nodiscard]] Result<std::string> move_entry(ProjectState& state, std::string_view path, std::string_view folder);

// Copies `path` beside itself as "{stem} copy{ext}" (then "copy 2", ...)
// and answers the copy's path. The copy is byte for byte and gets no
// history or baseline. Refuses Path, Missing, ProjectRoot, ArchiveRoot and
// ArchiveReserved (nothing in the archive is duplicated); Io when the store
// cannot copy.
[[nodiscard]] Result<std::string> duplicate_entry(ProjectState& state, std::string_view path);

// "{stem} copy{ext}" for n < 2, else "{stem} copy {n}{ext}"; the stem and
// extension split as for free names (a leading dot starts no extension).
[[nodiscard]] std::string copy_name(std::string_view name, std::uint64_t n);

}

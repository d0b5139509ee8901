#pragma once

// Project paths: project-relative, '/'-separated text, "" being the root.
// Requests reach us with either separator and in any shape; these rules turn
// them into the one form the rest of the model relies on, or refuse them.
// The helpers after `check_not_archive` expect that form and do not check it.

#include "error/core_error.h"
#include "util/expected.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// The name of the archive folder at the top of a project.
inline constexpr std::string_view archive_folder = ".archive";
// The name of the project's data folder.
inline constexpr std::string_view data_folder = "tarnwick";

// Splits at '/' and '\', drops empty and "." parts and joins with '/'.
// Fails with AbsolutePath when the text starts with a separator and holds
// anything besides separators, and with LeavesProject for a ".." part, a
// part holding NUL, or a part starting with an ASCII letter and ':'.
// Both errors hold the text exactly as given.
[[nodiscard]] Expected<std::string, PathError> normalize_rel_path(std::string_view requested);

// Judges a new file or folder name; the caller trims an accepted name itself.
// EmptyName when nothing is left after trimming; BadName for "." or ".."
// (after trimming) and for a name holding NUL, '/' or '\'; LeavesProject for
// a name that starts, after trimming, with an ASCII letter and ':' (such a
// name could never be addressed again).
[[nodiscard]] Expected<void, PathError> check_name(std::string_view name);

// Refuses ".archive" in any letter case, and a first part that is ".archive"
// in a letter case other than all lower case (CoreError::ArchiveReserved
// holding the part as spelled). Paths inside ".archive" itself pass.
[[nodiscard]] Result<void> check_not_archive(std::string_view path);

// Refuses a path whose first part is ".archive" in any letter case
// (ArchiveReserved, holding that part as spelled): nothing new may land in
// the archive, or take its name, other than by archiving. Stricter than
// check_not_archive, which lets writes inside the archive through.
[[nodiscard]] Result<void> check_outside_archive(std::string_view path);

// "{a}/{b}", or b alone when a is the root.
[[nodiscard]] std::string join_rel(std::string_view a, std::string_view b);
// The text before the last '/'; the root when there is none.
[[nodiscard]] std::string parent_rel(std::string_view path);
// The text after the last '/'; the whole text when there is none.
[[nodiscard]] std::string file_name_of(std::string_view path);
// A file name cut before its last '.': "clip.mp4" is "clip" and ".mp4".
// A name without a dot, or whose only dot leads it (".notes"), is all
// stem with an empty extension.
struct StemAndExtension {
    std::string_view stem;
    // With its dot; empty when there is none.
    std::string_view extension;
};
[[nodiscard]] StemAndExtension split_extension(std::string_view file_name);

// The extension after the last '.' in ASCII lower case, without the dot;
// empty when there is no dot or the only dot leads the name.
[[nodiscard]] std::string extension_lower(std::string_view file_name);

// The file name an imported media source gets: the trimmed given name when
// there is one, else the fallback; its last part after '/' or '\'; "media"
// when that is empty, "." or ".."; `extension` added when the name has no
// dot anywhere.
[[nodiscard]] std::string import_file_name(std::optional<std::string_view> name,
    std::string_view fallback, std::optional<std::string_view> extension);

// "tarnwick/project.json"
[[nodiscard]] std::string manifest_path();

// Where media imported for a part of a timeline go:
// "{folder}/media/{part_id}", or "media/{part_id}" for a timeline at the root.
[[nodiscard]] std::string media_path(std::string_view timeline_folder, std::string_view part_id);

}

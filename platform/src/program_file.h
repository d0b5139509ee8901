#pragma once

// What counts as a runnable program file when a program is looked for in
// the folders of a search path.

#include "os_error.h"

#include <string>
#include <string_view>

namespace tarnwick::platform {

// The file name under which `program` is looked for (no suffix on Linux).
[[nodiscard]] std::string program_file_name(std::string_view program);

// True for an existing regular file (links followed) that this process may
// run. A folder, a broken link or an entry that cannot be looked at is not.
[[nodiscard]] bool is_program_file(std::string const& path);

// Gives the file's owner the right to run it (adds the owner's execute
// bit, through links), as a downloaded program needs before it can start.
[[nodiscard]] OsResult<void> make_owner_executable(std::string const& path);

// The separator between the folders of the PATH variable.
inline constexpr char search_path_separator = ':';

// Whether programs are installed under the folders that LOCALAPPDATA,
// ProgramData, USERPROFILE and ProgramFiles name: those are Windows's
// places, and here a variable of that name is no more than a stray value.
inline constexpr bool searches_windows_program_places = false;

// `folder` joined with the relative `sub_folder`, whose parts are separated
// by '\' as the Windows places are written.
[[nodiscard]] std::string join_sub_folder(std::string_view folder, std::string_view sub_folder);

}

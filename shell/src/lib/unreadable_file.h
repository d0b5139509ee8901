#pragma once

// A configuration file the program cannot read is replaced by what it
// starts afresh with (an empty project list, no activity marks). The
// person's own bytes are kept first, beside it, so a list broken by one
// stray comma can be mended by hand instead of being lost without a trace.

#include <filesystem>
#include <string_view>

namespace tarnwick::shell {

// Moves `file_name` in `config_folder` to the same name with
// ".unreadable" added (an older copy there is replaced: the newest is
// kept) and says so in one line on standard error. Nothing happens when
// the file is not there; a move that fails leaves the file as it is and
// is passed over, as every failure of these files is.
void keep_unreadable_file(std::filesystem::path const& config_folder, std::string_view file_name);

}

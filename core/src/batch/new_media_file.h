#pragma once

// Bringing a new file into a project folder without ever replacing one:
// two imports of the same name at the same moment land on two files.

#include "error/core_error.h"
#include "project/project.h"

#include <string>
#include <string_view>

namespace tarnwick {

// A hidden name of this process's own for a copy being made whole before
// it takes its free name: ".tarnwick-{pid}.{counter}.import", which a later
// open of the project removes when the process is gone (store/leftovers.h).
[[nodiscard]] std::string import_staging_name();

// Writes `bytes` as a new file called `file_name` in `folder` (created
// when missing), or under the next free numbered name when that is taken,
// also when another writer takes it meanwhile. Gives the file's project
// path. Fails with the errors of free_path_in_folder, or CoreError::Io.
[[nodiscard]] Result<std::string> write_new_file(Project const& project, std::string_view folder,
    std::string_view file_name, std::string_view bytes);

// The same with the content of the file at the file-system path `source`.
[[nodiscard]] Result<std::string> copy_new_file(Project const& project, std::string_view folder,
    std::string_view file_name, std::string const& source);

}

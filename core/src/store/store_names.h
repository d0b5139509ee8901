#pragma once

// The path helpers that ask a store (or the file system) about names.

#include "error/core_error.h"
#include "store/store.h"

#include <string>
#include <string_view>

namespace tarnwick {

// True when something (file or folder) of that name is in the folder.
[[nodiscard]] bool exists_in_folder(Store const& store, std::string_view folder, std::string_view name);

// `name` when it is free in the folder, else the first free of
// "{stem} 2{ext}", "{stem} 3{ext}", ... (clip.mp4 -> clip 2.mp4; a leading
// dot does not start an extension: .env -> .env 2).
[[nodiscard]] std::string unique_name(Store const& store, std::string_view folder, std::string_view name);

// The free project path a new file called `file_name` gets in `folder`
// (a requested path, normalised here). Creates the folder when missing;
// creates nothing at the answered path. Fails with CoreError::Path for a bad
// name or folder, ArchiveReserved (the archive's name, or a folder inside
// the archive), NotFolder when the folder is a file, or
// Io when the folder cannot be made.
[[nodiscard]] Result<std::string> free_path_in_folder(Store const& store, std::string_view folder,
    std::string_view file_name);

// The file-system path of a project path under `root`, without any link
// check. Only for handing a path to something outside the store (revealing
// a file in the file manager); reads and writes go through the store.
[[nodiscard]] std::string absolute_path(std::string_view root, std::string_view path);

}

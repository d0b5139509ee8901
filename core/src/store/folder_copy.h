#pragma once

// Copying folder trees on disk.

#include "error/io_error.h"

#include <string>

namespace tarnwick {

// The body of DiskStore::copy: files are copied, folders made afresh (the
// target must not exist) and filled, links skipped.
[[nodiscard]] IoResult<void> copy_tree_in_store(std::string const& source, std::string const& target);

// A plain folder copy with no link guard, merging into an existing target:
// files of the same name are replaced; links are copied as what they lead to;
// sockets are passed over.
[[nodiscard]] IoResult<void> copy_folder_recursive(std::string const& source, std::string const& target);

}

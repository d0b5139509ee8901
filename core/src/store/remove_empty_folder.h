#pragma once

// Removing a folder only when it is really empty. A store listing leaves
// out links to folders and links out of the project, so "the listing is
// empty" does not mean "nothing is inside"; removing such a folder with
// Store::remove would take those links (and anything made meanwhile) with it.

#include "error/io_error.h"
#include "store/store.h"

#include <string_view>

namespace tarnwick {

enum class FolderRemoved {
    Yes,
    // Something is still inside; the folder was left as it is.
    NotEmpty,
};

// On disk this is rmdir(2) on the guarded path, so only a folder with no
// entry at all goes. Other stores remove the folder when their listing of it
// is empty. Fails with the store's error otherwise (a missing folder, a
// refused path, a file).
[[nodiscard]] IoResult<FolderRemoved> remove_empty_folder(Store const& store, std::string_view path);

}

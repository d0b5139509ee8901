#pragma once

#include "error/core_error.h"

#include <string_view>

namespace tarnwick {

// Refuses a path whose first part is ".archive" in any letter case
// (ArchiveReserved, holding that part as spelled): nothing new may land in
// the archive, or take its name, other than by archiving. Stricter than
// check_not_archive, which lets writes inside the archive through.
[[nodiscard]] Result<void> check_outside_archive(std::string_view path);

// True for ".archive/" followed by more, in exactly these letters.
[[nodiscard]] bool is_inside_archive(std::string_view path);

}

#pragma once

// Before an installer runs, the whole configuration folder is copied to a
// dated backup beside it, and only the newest five backups are kept.

#include "update/update_error.h"

#include <cstdint>
#include <string>

namespace tarnwick::update {

// Copies `config` (a path with or without trailing separators) into a new
// private folder "{name}.backup-update-{YYYYMMDD}-{HHMMSS}" (with "-2",
// "-3", … when that name is taken) in its parent folder, `now` giving the
// date and time; a missing configuration folder gives an empty backup.
// Then removes the oldest backup folders of this configuration folder
// (names with that prefix, in byte order) until five entries remain, never
// the new one nor anything that is not a folder. Answers the new backup's
// path.
[[nodiscard]] UpdateResult<std::string> backup_settings(std::string const& config, std::uint64_t now);

}

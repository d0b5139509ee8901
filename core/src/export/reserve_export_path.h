#pragma once

// Where an export's MP4 goes: a file named after the timeline folder in an
// "Exports" folder beside it, numbered when the name is taken.

#include "export/export_error.h"
#include "store/store.h"

#include <string>
#include <string_view>

namespace tarnwick {

struct ReservedExport {
    // Where the file is, as a project path and on disk.
    std::string project_path;
    std::string absolute_path;
};

// The Exports folder for a timeline folder key: "media/Video" exports into
// "media/Exports", a top-level timeline (and the root) into "Exports".
[[nodiscard]] std::string export_folder_of(std::string_view folder_key);

// The export's file name: the key's last part and ".mp4" (".mp4" for the
// root).
[[nodiscard]] std::string export_file_name_of(std::string_view folder_key);

// A free name for the output file, nothing created there yet: the film
// takes it only once it is whole, so that a crash leaves no empty or half
// film under it. Fails with the CoreError of the folder or name checks.
[[nodiscard]] ExportResult<ReservedExport> free_export_path(std::string_view root, Store const& store,
    std::string_view folder_key);

// How many names taken by others in a row an export tries before it gives up.
inline constexpr int max_export_name_attempts = 32;

// The failure after that many.
[[nodiscard]] ExportError no_free_export_name(std::string_view folder_key);

}

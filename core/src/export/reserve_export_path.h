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

// Creates the output file, empty, under a free name, so two exports that run
// at once never share one. Fails with the CoreError of the folder or name
// checks, FfmpegFailed with the system's text when the file cannot be made,
// or FfmpegFailed "no free name ..." after 32 names taken in a row.
[[nodiscard]] ExportResult<ReservedExport> reserve_export_path(std::string_view root, Store const& store,
    std::string_view folder_key);

}

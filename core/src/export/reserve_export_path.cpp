/*
 * Derives the output location of an export from the timeline's folder key by plain string work,
 * then asks the store for a name not yet taken. free_export_path ties the steps together: folder
 * and file name go to free_path_in_folder, and the project path it gives is resolved against the
 * root.
 */
#include "export/reserve_export_path.h"

#include "store/disk_store.h"
#include "store/store_names.h"

namespace tarnwick {

namespace {

constexpr std::string_view exports_folder_name = "Exports";

}

std::string export_folder_of(std::string_view folder_key)
{
    auto last_slash = folder_key.rfind('/');
    // A slash at index 0 has no parent text before it; without this case "/Video" would give
    // "/Exports", with a leading slash.
    if (last_slash == std::string_view::npos || last_slash == 0)
        return std::string(exports_folder_name);
    return std::string(folder_key.substr(0, last_slash)) + "/" + std::string(exports_folder_name);
}

std::string export_file_name_of(std::string_view folder_key)
{
    auto last_slash = folder_key.rfind('/');
    auto last_part = last_slash == std::string_view::npos ? folder_key : folder_key.substr(last_slash + 1);
    return std::string(last_part) + ".mp4";
}

ExportResult<ReservedExport> free_export_path(std::string_view root, Store const& store, std::string_view folder_key)
{
    auto project_path = free_path_in_folder(store, export_folder_of(folder_key), export_file_name_of(folder_key));
    if (!project_path.ok())
        return ExportError::core(project_path.error());
    auto absolute = resolve_in_root(root, project_path.value(), FollowLink::No);
    if (!absolute.ok())
        return ExportError::core(io_error_to_core(absolute.error()));
    return ReservedExport { std::move(project_path).value(), std::move(absolute).value() };
}

ExportError no_free_export_name(std::string_view folder_key)
{
    // For "media/Video" the text names "Video.mp4" in Exports, without the parent folder.
    return ExportError::ffmpeg_failed(
        "no free name for \"" + export_file_name_of(folder_key) + "\" in " + std::string(exports_folder_name));
}

}

#include "export/reserve_export_path.h"

#include "file_io.h"
#include "store/disk_store.h"
#include "store/store_names.h"

#include <cerrno>

namespace tarnwick {

namespace {

constexpr int max_attempts = 32;
constexpr std::string_view exports_folder_name = "Exports";

}

std::string export_folder_of(std::string_view folder_key)
{
    auto last_slash = folder_key.rfind('/');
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

ExportResult<ReservedExport> reserve_export_path(std::string_view root, Store const& store, std::string_view folder_key)
{
    auto folder = export_folder_of(folder_key);
    auto file_name = export_file_name_of(folder_key);
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
        auto project_path = free_path_in_folder(store, folder, file_name);
        if (!project_path.ok())
            return ExportError::core(project_path.error());
        auto absolute = resolve_in_root(root, project_path.value(), FollowLink::No);
        if (!absolute.ok())
            return ExportError::core(io_error_to_core(absolute.error()));
        auto created = platform::write_file(absolute.value(), {}, platform::CreateMode::Exclusive);
        if (created.ok())
            return ReservedExport { std::move(project_path).value(), std::move(absolute).value() };
        // Another export took the name between the look and the creation.
        if (created.error().code == EEXIST)
            continue;
        return ExportError::ffmpeg_failed(platform::os_error_text(created.error().code));
    }
    return ExportError::ffmpeg_failed(
        "no free name for \"" + file_name + "\" in " + std::string(exports_folder_name));
}

}

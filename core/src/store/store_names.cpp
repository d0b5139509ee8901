#include "store/store_names.h"

#include "paths/path_parts.h"
#include "paths/paths.h"
#include "util/white_space.h"

namespace tarnwick {

bool exists_in_folder(Store const& store, std::string_view folder, std::string_view name)
{
    return store.kind(join_rel(folder, name)) != PathKind::Missing;
}

std::string unique_name(Store const& store, std::string_view folder, std::string_view name)
{
    if (!exists_in_folder(store, folder, name))
        return std::string(name);
    auto [stem, extension] = split_extension(name);
    for (std::uint64_t n = 2;; ++n) {
        std::string candidate(stem);
        candidate += ' ';
        candidate += std::to_string(n);
        candidate.append(extension);
        if (!exists_in_folder(store, folder, candidate))
            return candidate;
    }
}

Result<std::string> free_path_in_folder(Store const& store, std::string_view folder, std::string_view file_name)
{
    auto name_check = check_name(file_name);
    if (!name_check.ok())
        return CoreError(name_check.error());
    auto normalized = normalize_rel_path(folder);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& folder_path = normalized.value();
    auto name = trim_white_space(file_name);
    auto archive_check = check_not_archive(join_rel(folder_path, name));
    if (!archive_check.ok())
        return archive_check.error();
    // Nothing new lands inside the archive other than by archiving.
    if (!folder_path.empty()) {
        auto outside = check_outside_archive(folder_path);
        if (!outside.ok())
            return outside.error();
    }
    if (store.kind(folder_path) == PathKind::File)
        return CoreError::not_folder(folder_path);
    auto made = store.create_dir_all(folder_path);
    if (!made.ok())
        return io_error_to_core(made.error());
    return join_rel(folder_path, unique_name(store, folder_path, name));
}

std::string absolute_path(std::string_view root, std::string_view path)
{
    std::string absolute(root);
    for (auto part : path_parts(path)) {
        if (absolute.empty() || absolute.back() != '/')
            absolute += '/';
        absolute.append(part);
    }
    return absolute;
}

}

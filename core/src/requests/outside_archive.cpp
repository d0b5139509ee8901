#include "requests/outside_archive.h"

#include "paths/paths.h"
#include "util/ascii.h"

namespace tarnwick {

Result<void> check_outside_archive(std::string_view path)
{
    auto first = path.substr(0, path.find('/'));
    if (!equals_ignoring_ascii_case(first, archive_folder))
        return {};
    return CoreError::archive_reserved(first);
}

bool is_inside_archive(std::string_view path)
{
    return path.size() > archive_folder.size() + 1 && path.starts_with(archive_folder)
        && path[archive_folder.size()] == '/';
}

}

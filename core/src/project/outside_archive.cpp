/*
 * Tests by exact spelling whether a path lies strictly below the top-level archive folder.
 */
#include "project/outside_archive.h"

#include "paths/paths.h"
#include "util/ascii.h"

namespace tarnwick {

bool is_inside_archive(std::string_view path)
{
    return path.size() > archive_folder.size() + 1 && path.starts_with(archive_folder)
        && path[archive_folder.size()] == '/';
}

}

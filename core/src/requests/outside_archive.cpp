/*
 * Tests a path by its text alone: ".archive/a" is inside; ".archive", ".archive/" and
 * ".archived/a" are not.
 */
#include "requests/outside_archive.h"

#include "paths/paths.h"

namespace tarnwick {

bool is_inside_archive(std::string_view path)
{
    return path.size() > ARCHIVE_FOLDER.size() + 1 && path.starts_with(ARCHIVE_FOLDER)
        && path[ARCHIVE_FOLDER.size()] == '/';
}

}

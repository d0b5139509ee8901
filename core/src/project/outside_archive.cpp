#include "project/outside_archive.h"

#include "paths/paths.h"

namespace tarnwick {

namespace {

char ascii_lower(char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

}

Result<void> check_outside_archive(std::string_view path)
{
    auto first = path.substr(0, path.find('/'));
    if (first.size() != ARCHIVE_FOLDER.size())
        return {};
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (ascii_lower(first[i]) != ARCHIVE_FOLDER[i])
            return {};
    }
    return CoreError::archive_reserved(first);
}

bool is_inside_archive(std::string_view path)
{
    return path.size() > ARCHIVE_FOLDER.size() + 1 && path.starts_with(ARCHIVE_FOLDER)
        && path[ARCHIVE_FOLDER.size()] == '/';
}

}

/*
 * Turns path text from requests into the project's own form and builds, cuts and checks such
 * paths. All of it is work on text; the disk is never asked. normalize_rel_path comes first for a
 * requested path, because the archive checks and the cutting helpers look only for '/' and would
 * take a '\' as part of a name. import_file_name accepts both separators itself.
 */
#include "paths/paths.h"
#include "paths/path_parts.h"

#include "util/ascii.h"
#include "util/white_space.h"

namespace tarnwick {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// "C:" and "c:notes" name a drive (or a path on it) on Windows, whatever
// the platform we run on: such a part never stays inside the project.
bool starts_like_drive(std::string_view part)
{
    return part.size() >= 2 && is_ascii_letter(part[0]) && part[1] == ':';
}

}

Expected<std::string, PathError> normalize_rel_path(std::string_view requested)
{
    // Text made only of separators passes and becomes the root; "/a" is refused.
    if (!requested.empty() && is_separator(requested.front())) {
        for (char c : requested) {
            if (!is_separator(c))
                return PathError::absolute_path(requested);
        }
    }

    std::string result;
    result.reserve(requested.size());
    std::size_t at = 0;
    // The bound includes the size so that empty text still gets one pass; `at` then moves past the
    // end and stops the loop. "a//./b\" yields the parts "a", "", ".", "b" and "", and so "a/b".
    while (at <= requested.size()) {
        std::size_t end = at;
        while (end < requested.size() && !is_separator(requested[end]))
            ++end;
        auto part = requested.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        // ".." is refused, not folded, so "a/../b" fails although it would stay inside the
        // project.
        if (part == ".." || part.find('\0') != std::string_view::npos || starts_like_drive(part))
            return PathError::leaves_project(requested);
        if (!result.empty())
            result += '/';
        result.append(part);
    }
    return result;
}

Expected<void, PathError> check_name(std::string_view name)
{
    auto trimmed = trim_white_space(name);
    if (trimmed.empty())
        return PathError::empty_name();
    if (trimmed == "." || trimmed == "..")
        return PathError::bad_name(name);
    // The length is given because the literal begins with NUL; without it the set would be empty
    // and nothing would be found.
    if (name.find_first_of(std::string_view("\0/\\", 3)) != std::string_view::npos)
        return PathError::bad_name(name);
    // Path normalisation refuses such a part, so an item made under this
    // name could never be reached again.
    if (starts_like_drive(trimmed))
        return PathError::leaves_project(name);
    return {};
}

Result<void> check_not_archive(std::string_view path)
{
    // The archive folder itself is refused in any spelling, but a path below it only when the
    // spelling differs: ".archive/a" passes and ".Archive/a" does not.
    if (equals_ignoring_ascii_case(path, archive_folder))
        return CoreError::archive_reserved(path);
    auto first = path.substr(0, path.find('/'));
    if (equals_ignoring_ascii_case(first, archive_folder) && first != archive_folder)
        return CoreError::archive_reserved(first);
    return {};
}

Result<void> check_outside_archive(std::string_view path)
{
    // Without a '/' find gives npos, and substr then takes the whole path as the first part.
    auto first = path.substr(0, path.find('/'));
    if (equals_ignoring_ascii_case(first, archive_folder))
        return CoreError::archive_reserved(first);
    return {};
}

std::string join_rel(std::string_view a, std::string_view b)
{
    if (a.empty())
        return std::string(b);
    std::string joined;
    joined.reserve(a.size() + 1 + b.size());
    joined.append(a);
    joined += '/';
    joined.append(b);
    return joined;
}

std::string parent_rel(std::string_view path)
{
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash));
}

std::string file_name_of(std::string_view path)
{
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(slash + 1));
}

StemAndExtension split_extension(std::string_view file_name)
{
    // Only the last dot cuts: "a.tar.gz" is "a.tar" and ".gz". The returned views point into
    // `file_name`.
    auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return { file_name, {} };
    return { file_name.substr(0, dot), file_name.substr(dot) };
}

std::string extension_lower(std::string_view file_name)
{
    auto extension = split_extension(file_name).extension;
    if (extension.empty())
        return {};
    return ascii_lower(extension.substr(1));
}

// With the extension "mov", the name "shots\Take 1" becomes "shots/Take 1", then "Take 1", then
// "Take 1.mov". The extension is passed without its dot, which is added here.
std::string import_file_name(std::optional<std::string_view> name, std::string_view fallback,
    std::optional<std::string_view> extension)
{
    std::string base;
    if (name) {
        auto trimmed = trim_white_space(*name);
        if (!trimmed.empty())
            base = std::string(trimmed);
    }
    if (base.empty())
        base = std::string(fallback);
    for (char& c : base) {
        if (c == '\\')
            c = '/';
    }
    auto slash = base.rfind('/');
    std::string last = slash == std::string::npos ? base : base.substr(slash + 1);
    if (last.empty() || last == "." || last == "..")
        last = "media";
    // Any dot blocks the extension, even one that isn't followed by a file type: "take 1.2" stays
    // as it is.
    if (extension && last.find('.') == std::string::npos) {
        last += '.';
        last.append(*extension);
    }
    return last;
}

std::string manifest_path()
{
    return join_rel(data_folder, "project.json");
}

std::string media_path(std::string_view timeline_folder, std::string_view part_id)
{
    std::string path;
    if (!timeline_folder.empty()) {
        path.append(timeline_folder);
        path += '/';
    }
    path += "media/";
    path.append(part_id);
    return path;
}

// The views point into `path`, which must outlive the list. As in normalize_rel_path, `at` may
// reach the size; the empty part found there is skipped.
std::vector<std::string_view> path_parts(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        auto end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

}

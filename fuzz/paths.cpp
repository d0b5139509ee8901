// Feeds arbitrary bytes to the project-path rules and checks the promises
// the rest of the model relies on.

#include "paths/paths.h"
#include "util/white_space.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Every part of an accepted path is one that stays inside the project.
void check_project_path(std::string_view path)
{
    if (path.empty())
        return;
    require(path.front() != '/' && path.back() != '/');
    require(path.find('\\') == std::string_view::npos);
    require(path.find('\0') == std::string_view::npos);
    std::size_t at = 0;
    while (at <= path.size()) {
        auto end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        auto part = path.substr(at, end - at);
        require(!part.empty() && part != "." && part != "..");
        require(!(part.size() >= 2 && is_letter(part[0]) && part[1] == ':'));
        at = end + 1;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);

    auto normalized = tarnwick::normalize_rel_path(input);
    if (normalized.ok()) {
        check_project_path(normalized.value());
        auto again = tarnwick::normalize_rel_path(normalized.value());
        require(again.ok() && again.value() == normalized.value());
    }

    if (tarnwick::check_name(input).ok()) {
        // The caller keeps the trimmed name; joined to a folder it must be
        // reachable as exactly that one part.
        auto name = tarnwick::trim_white_space(input);
        auto joined = tarnwick::normalize_rel_path(tarnwick::join_rel("folder", name));
        require(joined.ok());
        require(joined.value() == "folder/" + std::string(name));
        check_project_path(joined.value());
    }

    (void)tarnwick::check_not_archive(input);
    (void)tarnwick::extension_lower(input);
    (void)tarnwick::import_file_name(input, input, "png");
    return 0;
}

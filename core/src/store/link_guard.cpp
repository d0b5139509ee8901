#include "store/link_guard.h"

#include "file_system.h"
#include "paths/path_parts.h"
#include "store/os_io_error.h"

#include <vector>

namespace tarnwick {

namespace {

constexpr std::string_view through_link = "goes through a link; links into folders are not followed";
constexpr std::string_view final_link = "is a link to a folder or to something outside the project folder";
constexpr std::string_view climbs_out = "leaves the project folder";

std::string append_part(std::string base, std::string_view part)
{
    if (base.empty() || base.back() != '/')
        base += '/';
    base.append(part);
    return base;
}

// Component-wise: "/a/bc" is not inside "/a/b".
bool is_inside(std::string_view root, std::string_view target)
{
    if (target.size() < root.size() || target.substr(0, root.size()) != root)
        return false;
    if (target.size() == root.size())
        return true;
    return root.back() == '/' || target[root.size()] == '/';
}

}

IoResult<std::string> resolve_in_root(std::string_view root, std::string_view path, FollowLink follow)
{
    auto parts = path_parts(path);
    std::string resolved(root);
    bool checking = true;
    // Project paths are normalised before they get here; a ".." part is a
    // caller's fault, and the guard is the last place to stop it.
    for (auto part : parts) {
        if (part == "..")
            return IoError::permission_denied(path, climbs_out);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        resolved = append_part(std::move(resolved), parts[i]);
        if (!checking)
            continue;
        auto info = platform::own_metadata(resolved);
        if (!info.ok()) {
            checking = false;
            continue;
        }
        if (info.value().type != platform::FileType::Link)
            continue;
        bool last = i + 1 == parts.size();
        if (!last)
            return IoError::permission_denied(path, through_link);
        if (follow == FollowLink::No)
            continue;
        auto target = inner_file_of_link(root, resolved);
        if (!target)
            return IoError::permission_denied(path, final_link);
        if (follow == FollowLink::ToTarget)
            return std::move(*target);
    }
    return resolved;
}

std::optional<std::string> inner_file_of_link(std::string_view root, std::string_view link_path)
{
    auto target = platform::final_path(std::string(link_path));
    if (!target.ok())
        return std::nullopt;
    if (!is_inside(root, target.value()))
        return std::nullopt;
    auto info = platform::followed_metadata(target.value());
    if (!info.ok() || info.value().type != platform::FileType::File)
        return std::nullopt;
    return std::move(target).value();
}

bool link_target_is_inner_file(std::string_view root, std::string_view link_path)
{
    return inner_file_of_link(root, link_path).has_value();
}

}

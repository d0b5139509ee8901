#pragma once

// The link guard of the disk store: a symbolic link inside a project is never
// a way into another folder, and a final link is followed only to a plain
// file inside the same root. Also used directly where a file-system path is
// handed to something outside the store (media import, export, file drops).

#include "error/io_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class FollowLink {
    No,
    Yes,
    // As Yes, answering for a final link the path of the file it leads to.
    ToTarget,
};

// The file-system path of a (normalised) project path under `root`. Refuses
// (permission denied) a ".." part, a link before the last part, and unless
// FollowLink::No a final link that does not lead to a plain file inside the root. A part
// that cannot be looked at ends the checks; the caller's operation then
// meets that failure.
[[nodiscard]] IoResult<std::string> resolve_in_root(std::string_view root, std::string_view path,
    FollowLink follow);

// The canonical path of what the link at `link_path` leads to, through
// every link, when that is a plain file inside `root` (compared part by
// part); none otherwise.
[[nodiscard]] std::optional<std::string> inner_file_of_link(std::string_view root, std::string_view link_path);

// True when the link at `link_path` leads, through every link, to a plain
// file inside `root` (compared part by part).
[[nodiscard]] bool link_target_is_inner_file(std::string_view root, std::string_view link_path);

}

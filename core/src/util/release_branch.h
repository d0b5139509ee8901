#pragma once

#include <string_view>

namespace tarnwick {

// Whether a branch name names the release branch: trimmed of Unicode white
// space, ASCII letters lower-cased, an optional "refs/" and then an
// optional "heads/" removed, it is "release". A build of it publishes the
// release, so neither update_app nor the self-updater starts one.
[[nodiscard]] bool is_release_branch(std::string_view branch);

}

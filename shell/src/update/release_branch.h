#pragma once

#include <string_view>

namespace tarnwick::update {

// True when the name, trimmed of Unicode white space and with its ASCII
// letters lower-cased, is "release" after an optional leading "refs/" and
// then an optional "heads/" are removed.
// FIXME: the agent tools check update_app's branch with the same rule;
// once theirs is in, this one goes.
[[nodiscard]] bool is_release_branch(std::string_view branch);

}

/*
 * Reduces the name step by step, then compares it whole: "refs/heads/Release" matches, "release-2"
 * does not. The view rest points into name, which must outlive it.
 */
#include "util/release_branch.h"

#include "util/ascii.h"
#include "util/white_space.h"

#include <string>

namespace tarnwick {

bool is_release_branch(std::string_view branch)
{
    std::string const name = ascii_lower(trim_white_space(branch));
    std::string_view rest = name;
    if (rest.starts_with("refs/"))
        rest.remove_prefix(5);
    if (rest.starts_with("heads/"))
        rest.remove_prefix(6);
    return rest == "release";
}

}

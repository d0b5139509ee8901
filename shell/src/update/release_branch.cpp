#include "update/release_branch.h"

#include "util/white_space.h"

#include <string>

namespace tarnwick::update {

bool is_release_branch(std::string_view branch)
{
    std::string name(trim_white_space(branch));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    std::string_view rest = name;
    if (rest.starts_with("refs/"))
        rest.remove_prefix(5);
    if (rest.starts_with("heads/"))
        rest.remove_prefix(6);
    return rest == "release";
}

}

/*
 * Blank text becomes absent, just like missing text. The trimmed view points into the argument, so
 * the result copies it.
 */
#include "timeline/trimmed.h"

#include "util/white_space.h"

namespace tarnwick {

std::optional<std::string> trimmed_nonempty(std::optional<std::string> const& text)
{
    if (!text)
        return std::nullopt;
    auto trimmed = trim_white_space(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

}

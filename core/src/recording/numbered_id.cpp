#include "recording/numbered_id.h"

#include "util/unsigned_decimal.h"

#include <limits>

namespace tarnwick {

std::optional<std::uint64_t> numbered_id_value(std::string_view prefix, std::string_view id)
{
    if (!id.starts_with(prefix))
        return std::nullopt;
    return parse_unsigned_decimal(id.substr(prefix.size()));
}

std::uint64_t saturating_next(std::uint64_t highest)
{
    if (highest == std::numeric_limits<std::uint64_t>::max())
        return highest;
    return highest + 1;
}

std::string numbered_id(std::string_view prefix, std::uint64_t number)
{
    std::string id(prefix);
    id += std::to_string(number);
    return id;
}

}

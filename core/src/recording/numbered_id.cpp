#include "recording/numbered_id.h"

#include <limits>

namespace tarnwick {

std::optional<std::uint64_t> numbered_id_value(std::string_view prefix, std::string_view id)
{
    if (!id.starts_with(prefix))
        return std::nullopt;
    std::string_view digits = id.substr(prefix.size());
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;

    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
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

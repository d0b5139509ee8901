/*
 * Builds message texts by replacing "{}" markers from left to right, and turns numbers into the
 * text that goes into them.
 */
#include "error/fill_template.h"

#include <cstdio>
#include <cstdlib>

namespace tarnwick {

void fill_template(std::string& sink, std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    auto next = arguments.begin();
    std::size_t at = 0;
    while (at < pattern.size()) {
        auto found = pattern.find("{}", at);
        // Surplus arguments are dropped. With one argument "x", the pattern "a {} b {}" becomes "a
        // x b {}".
        if (found == std::string_view::npos || next == arguments.end()) {
            sink.append(pattern.substr(at));
            return;
        }
        sink.append(pattern.substr(at, found - at));
        sink.append(*next);
        ++next;
        at = found + 2;
    }
}

std::string filled(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    std::string text;
    fill_template(text, pattern, arguments);
    return text;
}

std::string decimal(std::uint64_t value)
{
    return std::to_string(value);
}

std::string shortest_decimal(double value)
{
    char buffer[40];
    // Seventeen significant digits bring back any finite double, so the loop returns by then; NaN
    // equals nothing and takes the return below.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            return buffer;
    }
    return buffer;
}

}

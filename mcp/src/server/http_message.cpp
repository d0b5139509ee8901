#include "server/http_message.h"

#include <algorithm>
#include <cctype>

namespace tarnwick::mcp {

namespace {

bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}

std::optional<std::string_view> HttpRequest::header(std::string_view name) const
{
    for (auto const& h : headers) {
        if (same_name(h.name, name))
            return std::string_view(h.value);
    }
    return std::nullopt;
}

}

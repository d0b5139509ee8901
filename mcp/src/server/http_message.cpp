#include "server/http_message.h"

#include "util/ascii.h"

namespace tarnwick::mcp {

std::optional<std::string_view> HttpRequest::header(std::string_view name) const
{
    for (auto const& h : headers) {
        if (equals_ignoring_ascii_case(h.name, name))
            return std::string_view(h.value);
    }
    return std::nullopt;
}

}

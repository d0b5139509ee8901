#include "media_request/media_target.h"

#include "util/percent_decode.h"

namespace tarnwick::webview {

std::optional<std::string> media_target_path(std::string_view target, std::string_view capability)
{
    target = target.substr(0, target.find('?'));
    if (target.size() < capability.size() + 2 || target[0] != '/' || target.substr(1, capability.size()) != capability
        || target[capability.size() + 1] != '/')
        return std::nullopt;
    auto decoded = percent_decode(target.substr(capability.size() + 2));
    if (!decoded || !decoded->starts_with('/') || decoded->find('\0') != std::string::npos)
        return std::nullopt;
    return decoded;
}

}

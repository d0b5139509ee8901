#include "window/painting.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace tarnwick::webview {

namespace {

constexpr char const* cpu_painting = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

}

std::optional<std::string> cpu_painting_setting(char const* current, bool render_node)
{
    if (current || render_node)
        return std::nullopt;
    return "1";
}

bool has_render_node(std::filesystem::path const& dri)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(dri, error);
    if (error)
        return false;
    for (auto const& entry : entries) {
        std::string const name = entry.path().filename().string();
        if (std::string_view(name).starts_with("renderD"))
            return true;
    }
    return false;
}

void choose_painting()
{
    if (auto const setting = cpu_painting_setting(std::getenv(cpu_painting), has_render_node("/dev/dri")))
        ::setenv(cpu_painting, setting->c_str(), 0);
}

}

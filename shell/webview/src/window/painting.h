#pragma once

// How WebKit paints the page's layers: with the GPU, or with threads of its
// own on the CPU when WEBKIT_SKIA_ENABLE_CPU_RENDERING says so. With no GPU
// to reach (no DRM render node), the GPU's painting runs on Mesa's software
// GL, which is slower than WebKit's CPU painting and stops the page for
// close to a second the first time it draws a blurred shadow (a review bar,
// a menu). There the window paints on the CPU.

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick::webview {

// The value WEBKIT_SKIA_ENABLE_CPU_RENDERING is given, from the one it has
// (null when unset) and whether a render node is there; nullopt leaves it
// as it is, so a value the person set stays.
[[nodiscard]] std::optional<std::string> cpu_painting_setting(char const* current, bool render_node);

// Whether `dri` (/dev/dri) holds a render node, "renderD<n>".
[[nodiscard]] bool has_render_node(std::filesystem::path const& dri);

// Makes the choice for this process and the web processes it starts. It may
// change the environment, so it runs before any other thread starts.
void choose_painting();

}

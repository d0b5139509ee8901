#pragma once

// The fenced blocks of a page: what opens and closes them and which are
// component blocks. parse_page builds on this scan.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick {

struct PageFence {
    // Offset of the opening line's first byte.
    std::size_t begin { 0 };
    // Offset just past the closing line (its line feed included), or the
    // end of the text for a fence never closed.
    std::size_t end { 0 };
    // The info string after the opening run, trimmed.
    std::string_view info;
    // The first word of the info string is "tarnwick" in any ASCII case.
    bool component { false };
    bool closed { false };
    // The lines between the fences, line ends removed.
    std::vector<std::string_view> body;
};

// Every fence of the page in order; views point into `text`.
[[nodiscard]] std::vector<PageFence> scan_fences(std::string_view text);

}

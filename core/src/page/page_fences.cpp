// Hand-written rather than cmark: this code also runs in the front end's
// WebAssembly build, and only the fence rules of component blocks matter.

#include "page/page_fences.h"

#include "page/first_word.h"
#include "util/ascii.h"
#include "util/white_space.h"

#include <optional>

namespace tarnwick {

namespace {

struct Line {
    std::size_t begin { 0 }; // offset of the line's first byte in the page
    std::size_t end { 0 };   // offset just past its line feed
    std::string_view body;   // without trailing carriage returns and line feeds
};

std::vector<Line> split_lines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto feed = text.find('\n', begin);
        auto end = feed == std::string_view::npos ? text.size() : feed + 1;
        auto body = text.substr(begin, end - begin);
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.remove_suffix(1);
        lines.push_back({ begin, end, body });
        begin = end;
    }
    return lines;
}

struct Fence {
    char marker { 0 };
    std::size_t length { 0 };
    std::string_view info;
};

// A fence line: up to three spaces, then three or more backticks or tildes.
std::optional<Fence> fence_of(std::string_view line)
{
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ')
        ++indent;
    if (indent > 3 || indent == line.size())
        return std::nullopt;
    char marker = line[indent];
    if (marker != '`' && marker != '~')
        return std::nullopt;
    std::size_t run = indent;
    while (run < line.size() && line[run] == marker)
        ++run;
    if (run - indent < 3)
        return std::nullopt;
    return Fence { marker, run - indent, trim_white_space(line.substr(run)) };
}

bool is_component_fence(Fence const& fence)
{
    return equals_ignoring_ascii_case(fence.info.substr(0, first_word_length(fence.info)), "tarnwick");
}

}

std::vector<PageFence> scan_fences(std::string_view text)
{
    std::vector<PageFence> fences;
    std::optional<Fence> open;
    for (auto const& line : split_lines(text)) {
        auto fence = fence_of(line.body);
        if (!open) {
            if (!fence)
                continue;
            open = fence;
            fences.push_back({ line.begin, text.size(), fence->info, is_component_fence(*fence), false, {} });
            continue;
        }
        bool closes = fence && fence->marker == open->marker && fence->length >= open->length && fence->info.empty();
        if (closes) {
            fences.back().end = line.end;
            fences.back().closed = true;
            open.reset();
            continue;
        }
        fences.back().body.push_back(line.body);
    }
    return fences;
}

}

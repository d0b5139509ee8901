// Feeds arbitrary bytes to the page parser: it must never fail, every
// Markdown segment must be a verbatim slice of the page, and every path a
// component names must already be in the normalised project-path form.

#include "page/page.h"
#include "page/page_links.h"
#include "paths/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check_path(std::string const& path)
{
    auto normalized = tarnwick::normalize_rel_path(path);
    require(normalized.ok() && normalized.value() == path);
}

struct ComponentChecker {
    void operator()(tarnwick::PageComponent::Video const& video) const { check_path(video.timeline); }
    void operator()(tarnwick::PageComponent::Scenes const& scenes) const { check_path(scenes.timeline); }
    void operator()(tarnwick::PageComponent::Include const& include) const { check_path(include.path); }
    void operator()(tarnwick::PageComponent::Gallery const& gallery) const
    {
        for (auto const& item : gallery.items)
            check_path(item.path);
    }
    void operator()(tarnwick::PageComponent::Upload const& upload) const
    {
        if (upload.thumbnail)
            check_path(*upload.thumbnail);
        require(!upload.state.empty());
    }
    void operator()(tarnwick::PageComponent::Links const& links) const
    {
        for (auto const& item : links.items) {
            if (auto const* path = std::get_if<tarnwick::LinkTarget::ProjectPath>(&item.target.value))
                check_path(path->path);
        }
    }
    template<typename Other>
    void operator()(Other const&) const
    {
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    std::size_t last_end = 0;
    for (auto const& segment : tarnwick::parse_page(text, "tarnwick")) {
        if (auto const* markdown = std::get_if<tarnwick::PageSegment::Markdown>(&segment.value)) {
            auto at = text.find(markdown->text, last_end);
            require(at != std::string_view::npos);
            last_end = at + markdown->text.size();
            continue;
        }
        auto const& block = std::get<tarnwick::PageSegment::Components>(segment.value);
        require(!block.components.empty());
        for (auto const& component : block.components)
            std::visit(ComponentChecker {}, component.value);
    }
    if (auto resolved = tarnwick::resolve_page_link("a/b", text))
        check_path(*resolved);
    return 0;
}

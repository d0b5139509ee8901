#pragma once

// A page's text as the window draws it: stretches of Markdown between the
// fenced `tarnwick` blocks, and the components those blocks name.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick {

struct GalleryItem {
    std::string path;
    std::string caption;
    bool chosen { false };
    friend bool operator==(GalleryItem const&, GalleryItem const&) = default;
};

struct LinkTarget {
    // An http or https address as written.
    struct Web {
        std::string url;
        friend bool operator==(Web const&, Web const&) = default;
    };
    struct ProjectPath {
        std::string path;
        friend bool operator==(ProjectPath const&, ProjectPath const&) = default;
    };
    std::variant<Web, ProjectPath> value;
    friend bool operator==(LinkTarget const&, LinkTarget const&) = default;
};

struct PageLink {
    std::string label;
    LinkTarget target;
    friend bool operator==(PageLink const&, PageLink const&) = default;
};

struct PageComponent {
    struct Video {
        std::string timeline;
        bool repeat { false };
        friend bool operator==(Video const&, Video const&) = default;
    };
    struct Scenes {
        std::string timeline;
        friend bool operator==(Scenes const&, Scenes const&) = default;
    };
    struct Status {
        std::string text;
        friend bool operator==(Status const&, Status const&) = default;
    };
    struct NeedsYou {
        std::vector<std::string> items;
        friend bool operator==(NeedsYou const&, NeedsYou const&) = default;
    };
    struct Gallery {
        std::string title;
        std::vector<GalleryItem> items;
        friend bool operator==(Gallery const&, Gallery const&) = default;
    };
    struct Spec {
        std::string title;
        std::vector<std::pair<std::string, std::string>> rows;
        friend bool operator==(Spec const&, Spec const&) = default;
    };
    struct Include {
        std::string path;
        friend bool operator==(Include const&, Include const&) = default;
    };
    struct Upload {
        std::string state;
        std::optional<std::string> link;
        std::optional<std::string> thumbnail;
        std::vector<std::string> titles;
        friend bool operator==(Upload const&, Upload const&) = default;
    };
    struct Links {
        std::string title;
        std::vector<PageLink> items;
        friend bool operator==(Links const&, Links const&) = default;
    };
    // A line the parser could not place; the window shows it as it is.
    struct Unknown {
        std::string line;
        friend bool operator==(Unknown const&, Unknown const&) = default;
    };

    std::variant<Video, Scenes, Status, NeedsYou, Gallery, Spec, Include, Upload, Links, Unknown> value;
    friend bool operator==(PageComponent const&, PageComponent const&) = default;
};

struct PageSegment {
    // A verbatim slice of the page, line ends included.
    struct Markdown {
        std::string text;
        friend bool operator==(Markdown const&, Markdown const&) = default;
    };
    // The components of one block, in order.
    struct Components {
        std::vector<PageComponent> components;
        friend bool operator==(Components const&, Components const&) = default;
    };
    std::variant<Markdown, Components> value;
    // The bytes of the page the segment stands for, [start, end): a block
    // from its opening fence line through its closing one.
    std::size_t start { 0 };
    std::size_t end { 0 };
    friend bool operator==(PageSegment const&, PageSegment const&) = default;
};

// Splits a page into segments. `folder` is the project path of the folder
// holding the page ("" for the root); relative links resolve against it.
// Never fails: whatever cannot be placed becomes an Unknown component.
[[nodiscard]] std::vector<PageSegment> parse_page(std::string_view text, std::string_view folder);

}

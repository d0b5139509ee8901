// The block grammar is our own format, so no Markdown library covers it.

#include "page/page.h"

#include "page/page_fences.h"
#include "page/page_links.h"
#include "paths/paths.h"
#include "util/ascii.h"
#include "util/white_space.h"

namespace tarnwick {

namespace {

// One indented "key: value" line of a block. The key is trimmed and lower-cased, while the value
// is the raw text after the ":", so whoever reads it trims it. The whole trimmed line is kept too,
// because spec rows and Unknown components need the key as it was spelled.
struct PageField {
    std::string key;
    std::string value;
    std::string line;
};

// One unindented "key: value" line with the fields and "- " items gathered under it.
// read_block_body fills it until the next unindented key line or the end of the body, then
// finish_block turns it into components.
struct PageBlock {
    std::string key;
    std::string value;
    std::vector<PageField> fields;
    std::vector<std::string> items;
    std::string line;

    // Searches from the back, so the last of several fields with the same key wins. The pointer
    // leads into `fields` and is good only while the block lives and its fields stay unchanged;
    // null means no such field.
    PageField const* last_field(std::string_view name) const
    {
        for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
            if (it->key == name)
                return &*it;
        }
        return nullptr;
    }
};

using Components = std::vector<PageComponent>;

void add_unknown(Components& out, std::string_view line)
{
    out.push_back({ PageComponent::Unknown { std::string(trim_white_space(line)) } });
}

// Any other text counts as false, the empty one included; " Yes " is true.
bool is_true_word(std::string_view text)
{
    auto word = ascii_lower(trim_white_space(text));
    return word == "1" || word == "on" || word == "yes" || word == "true";
}

bool is_web_scheme(std::string_view text)
{
    // link_scheme gives lower case, so "HTTPS" passes these plain comparisons.
    auto scheme = link_scheme(text);
    return scheme && (*scheme == "http" || *scheme == "https");
}

// Text before and after the first "|", both trimmed; the after part is
// empty when there is no "|".
std::pair<std::string_view, std::string_view> split_bar(std::string_view item)
{
    // Later bars stay in the second part: "a.png | one | two" gives "a.png" and "one | two". Both
    // views point into `item` and must not outlive it.
    auto bar = item.find('|');
    if (bar == std::string_view::npos)
        return { trim_white_space(item), {} };
    return { trim_white_space(item.substr(0, bar)), trim_white_space(item.substr(bar + 1)) };
}

void finish_timeline_block(PageBlock const& block, std::string_view folder, Components& out, bool is_video)
{
    // An empty link resolves to none, so a bare "video:" ends up as an Unknown line.
    auto timeline = resolve_page_link(folder, trim_white_space(block.value));
    if (!timeline) {
        add_unknown(out, block.line);
        return;
    }
    if (!is_video) {
        out.push_back({ PageComponent::Scenes { std::move(*timeline) } });
        return;
    }
    // Without a "repeat" field the pointer is null, and the && then yields false before the value
    // is read.
    auto const* repeat = block.last_field("repeat");
    out.push_back({ PageComponent::Video { std::move(*timeline), repeat && is_true_word(repeat->value) } });
}

void finish_gallery(PageBlock const& block, std::string_view folder, Components& out)
{
    // The chosen picture is compared after resolving, so different spellings of one file match: on
    // a page in "trip", "a.png" and "/trip/a.png" both become "trip/a.png". A link that doesn't
    // resolve marks no item.
    std::optional<std::string> chosen;
    if (auto const* field = block.last_field("chosen"))
        chosen = resolve_page_link(folder, field->value);
    PageComponent::Gallery gallery { std::string(trim_white_space(block.value)), {} };
    // Refused items wait here so that they follow the gallery in `out`, in their own order,
    // instead of coming before it.
    Components unknowns;
    for (auto const& item : block.items) {
        auto [picture, caption] = split_bar(item);
        auto path = resolve_page_link(folder, picture);
        if (!path) {
            add_unknown(unknowns, item);
            continue;
        }
        // Must be worked out before the next statement moves the path away.
        bool is_chosen = chosen && *chosen == *path;
        gallery.items.push_back({ std::move(*path), std::string(caption), is_chosen });
    }
    out.push_back({ std::move(gallery) });
    out.insert(out.end(), unknowns.begin(), unknowns.end());
}

void finish_links(PageBlock const& block, std::string_view folder, Components& out)
{
    PageComponent::Links links { std::string(trim_white_space(block.value)), {} };
    Components unknowns;
    for (auto const& item : block.items) {
        auto [label, target] = split_bar(item);
        // "notes.md" alone serves as both label and target, and so does the label of "notes.md |".
        if (target.empty())
            target = label;
        // The scheme is looked at before the path, because resolve_page_link refuses every text
        // with a scheme and would turn web addresses into Unknown lines.
        if (link_scheme(target)) {
            if (!is_web_scheme(target)) {
                add_unknown(unknowns, item);
                continue;
            }
            links.items.push_back({ std::string(label), { LinkTarget::Web { std::string(target) } } });
            continue;
        }
        auto path = resolve_page_link(folder, target);
        if (!path) {
            add_unknown(unknowns, item);
            continue;
        }
        links.items.push_back({ std::string(label), { LinkTarget::ProjectPath { std::move(*path) } } });
    }
    out.push_back({ std::move(links) });
    out.insert(out.end(), unknowns.begin(), unknowns.end());
}

void finish_spec(PageBlock const& block, Components& out)
{
    PageComponent::Spec spec { std::string(trim_white_space(block.value)), {} };
    Components unknowns;
    // The row is split from the full line again because `field.key` is lower-cased: "Frame Rate:
    // 24" must keep its capitals. Rows from fields come before rows from items, whatever their
    // order on the page.
    for (auto const& field : block.fields) {
        if (auto row = split_key_value(field.line))
            spec.rows.push_back(std::move(*row));
    }
    for (auto const& item : block.items) {
        auto row = split_key_value(item);
        if (!row) {
            add_unknown(unknowns, item);
            continue;
        }
        spec.rows.push_back(std::move(*row));
    }
    out.push_back({ std::move(spec) });
    out.insert(out.end(), unknowns.begin(), unknowns.end());
}

void finish_upload(PageBlock const& block, std::string_view folder, Components& out)
{
    PageComponent::Upload upload;
    upload.state = std::string(trim_white_space(block.value));
    if (upload.state.empty())
        upload.state = "Not uploaded";
    if (auto const* field = block.last_field("link")) {
        auto link = trim_white_space(field->value);
        // Any link without an http or https scheme, a project path included, is left out of the
        // component.
        if (is_web_scheme(link))
            upload.link = std::string(link);
    }
    if (auto const* field = block.last_field("thumbnail"))
        upload.thumbnail = resolve_page_link(folder, field->value);
    // Unlike "link" and "thumbnail", where the last field wins, each "title" that isn't blank is
    // kept, in page order.
    for (auto const& field : block.fields) {
        if (field.key != "title")
            continue;
        auto title = trim_white_space(field.value);
        if (!title.empty())
            upload.titles.emplace_back(title);
    }
    out.push_back({ std::move(upload) });
}

// Picks the component by key. Plain comparisons are enough, as read_block_body has already
// lower-cased it.
void finish_block(PageBlock const& block, std::string_view folder, Components& out)
{
    auto const& key = block.key;
    if (key == "video" || key == "scenes")
        return finish_timeline_block(block, folder, out, key == "video");
    if (key == "status") {
        auto text = trim_white_space(block.value);
        if (text.empty())
            return add_unknown(out, block.line);
        out.push_back({ PageComponent::Status { std::string(text) } });
        return;
    }
    if (key == "needs-you") {
        PageComponent::NeedsYou needs;
        // Text on the key line becomes the first item, ahead of the "- " ones. Blank texts are
        // dropped, but the component is added even when nothing remains.
        if (auto value = trim_white_space(block.value); !value.empty())
            needs.items.emplace_back(value);
        for (auto const& item : block.items) {
            if (auto text = trim_white_space(item); !text.empty())
                needs.items.emplace_back(text);
        }
        out.push_back({ std::move(needs) });
        return;
    }
    if (key == "include") {
        auto path = resolve_page_link(folder, block.value);
        if (!path)
            return add_unknown(out, block.line);
        // Judged on the resolved path and in lower case, so "Notes.MD" is accepted.
        auto extension = extension_lower(file_name_of(*path));
        if (extension != "md" && extension != "markdown")
            return add_unknown(out, block.line);
        out.push_back({ PageComponent::Include { std::move(*path) } });
        return;
    }
    if (key == "upload")
        return finish_upload(block, folder, out);
    if (key == "gallery")
        return finish_gallery(block, folder, out);
    if (key == "links")
        return finish_links(block, folder, out);
    if (key == "spec")
        return finish_spec(block, out);

    // For an unrecognised key every gathered line becomes its own Unknown: first the key line,
    // then the items, then the fields.
    add_unknown(out, block.line);
    for (auto const& item : block.items)
        add_unknown(out, item);
    for (auto const& field : block.fields)
        add_unknown(out, field.line);
}

// Reads the body line by line while `open` holds the block being gathered. A block reaches `out`
// only when it is closed, whereas a stray line goes there at once, so a line without ":" inside a
// video block comes out before the video.
Components read_block_body(std::vector<std::string_view> const& body, std::string_view folder)
{
    Components out;
    std::optional<PageBlock> open;
    for (auto raw : body) {
        auto line = trim_white_space(raw);
        // Taken from the raw line, since trimming removes the indent that tells a field from a new
        // block.
        bool indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
        if (line.empty() || line.front() == '#')
            continue;
        // Tested before the ":" search, or "- Size: 4" would be read as a key line. Indentation
        // doesn't matter for items, and "-x" is not one.
        if (line == "-" || line.starts_with("- ")) {
            if (!open) {
                add_unknown(out, line);
                continue;
            }
            // A lone "-" is one character long, so substr(2) would throw; it becomes an empty
            // item.
            open->items.emplace_back(line == "-" ? std::string_view {} : line.substr(2));
            continue;
        }
        // Only the first ":" splits, so a web address in the value keeps its own.
        auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            add_unknown(out, line);
            continue;
        }
        auto key = ascii_lower(trim_white_space(line.substr(0, colon)));
        std::string value(line.substr(colon + 1));
        if (!indented) {
            if (open)
                finish_block(*open, folder, out);
            open = PageBlock { std::move(key), std::move(value), {}, {}, std::string(line) };
            continue;
        }
        if (!open) {
            add_unknown(out, line);
            continue;
        }
        open->fields.push_back({ std::move(key), std::move(value), std::string(line) });
    }
    // The last block has no following key line to close it.
    if (open)
        finish_block(*open, folder, out);
    return out;
}

}

// Cuts the text at its component fences and gives each segment its begin and end offsets in
// `text`. With one such fence at 20 to 50 in 100 bytes, the result is Markdown 0 to 20, components
// 20 to 50 and Markdown 50 to 100.
std::vector<PageSegment> parse_page(std::string_view text, std::string_view folder)
{
    std::vector<PageSegment> segments;
    std::size_t markdown_start = 0;
    for (auto const& fence : scan_fences(text)) {
        // `markdown_start` stays put, so an ordinary code fence remains part of the Markdown
        // around it.
        if (!fence.component)
            continue;
        if (fence.begin > markdown_start)
            segments.push_back({ PageSegment::Markdown { std::string(text.substr(markdown_start, fence.begin - markdown_start)) },
                markdown_start, fence.begin });
        segments.push_back({ PageSegment::Components { read_block_body(fence.body, folder) }, fence.begin, fence.end });
        markdown_start = fence.end;
    }
    if (markdown_start < text.size())
        segments.push_back({ PageSegment::Markdown { std::string(text.substr(markdown_start)) }, markdown_start, text.size() });

    // Blank Markdown and fences that gave no component are dropped last. The remaining offsets are
    // untouched, so neighbouring segments may have a gap between them.
    std::erase_if(segments, [](PageSegment const& segment) {
        if (auto const* markdown = std::get_if<PageSegment::Markdown>(&segment.value))
            return trim_white_space(markdown->text).empty();
        return std::get<PageSegment::Components>(segment.value).components.empty();
    });
    return segments;
}

}

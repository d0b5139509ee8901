/*
 * Checks how a page's text is cut into markdown stretches and component blocks, and how the lines
 * of a block become components. Small builders make the expected segments, and parse_page does the
 * work in each test. Content and byte ranges are tested apart: the content tests clear the ranges
 * first, and one test looks at the ranges alone. Lines that cannot be used are expected back as
 * Unknown components, so their text is not lost.
 */
#include "page/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

using C = PageComponent;

// Builds a segment without naming its byte range, so it equals a parsed one only after
// without_ranges has cleared that.
PageSegment markdown(std::string text)
{
    return { PageSegment::Markdown { std::move(text) } };
}

PageSegment components(std::vector<PageComponent> list)
{
    return { PageSegment::Components { std::move(list) } };
}

// The text is what the parser keeps of a line it cannot use, without its outer blanks.
C unknown(std::string line)
{
    return { C::Unknown { std::move(line) } };
}

// One component block holding `body`, in the page folder "tarnwick".
std::vector<PageComponent> block_components(std::string const& body)
{
    // The closing fence is added directly after the body, so the body must end with a line break.
    // Otherwise the fence would be joined to the last line and would not close the block.
    auto segments = parse_page("```tarnwick\n" + body + "```\n", "tarnwick");
    // A block that yields no components leaves no segment at all, so the list can be empty.
    if (segments.empty())
        return {};
    // Looks only at the first segment, and gives an empty list if that turns out to be markdown.
    auto const* block = std::get_if<PageSegment::Components>(&segments.front().value);
    return block ? block->components : std::vector<PageComponent> {};
}

// The segments with their byte ranges cleared, to compare with expectations
// that name only the content.
std::vector<PageSegment> without_ranges(std::vector<PageSegment> segments)
{
    // The list is taken by value, so clearing the ranges does not touch the caller's segments.
    for (auto& segment : segments)
        segment.start = segment.end = 0;
    return segments;
}

struct SegmentCase {
    char const* name;
    std::string text;
    std::vector<PageSegment> expected;
};

TEST(ParsePage, SplitsMarkdownAndBlocks)
{
    // A line that fits nowhere is put out as soon as it is read, while the component above it
    // stays open for further fields. That is why the stray "```" comes before the status that
    // precedes it in the text. A fence is closed only by the same character, at least as many of
    // them and no info string, so shorter or labelled fences count as body lines.
    std::vector<SegmentCase> const cases {
        { "no block is one markdown segment", "# Title\n\nSome text.\n", { markdown("# Title\n\nSome text.\n") } },
        { "blank lines only give nothing", "\n  \n\t\n", {} },
        { "markdown around a block keeps line ends",
            "Intro\r\n```tarnwick\nstatus: Drafting\n```\r\nAfter\n",
            { markdown("Intro\r\n"), components({ { C::Status { "Drafting" } } }), markdown("After\n") } },
        { "four backticks are not closed by three",
            "````tarnwick\nstatus: a\n```\nstatus: b\n````\n",
            { components({ unknown("```"), { C::Status { "a" } }, { C::Status { "b" } } }) } },
        { "a closing line with an info string is a body line",
            "```tarnwick\nstatus: a\n```js\n```\n",
            { components({ unknown("```js"), { C::Status { "a" } } }) } },
        { "the tag in capitals with a further word opens a block",
            "```TARNWICK extra words\nstatus: up\n```\n", { components({ { C::Status { "up" } } }) } },
        { "another first word is an ordinary fence, and hides a tag inside",
            "```js tarnwick\n```tarnwick\nstatus: x\n```\n", { markdown("```js tarnwick\n```tarnwick\nstatus: x\n```\n") } },
        { "tildes close only tildes",
            "~~~tarnwick\nstatus: a\n```\n~~~\nrest\n", { components({ unknown("```"), { C::Status { "a" } } }), markdown("rest\n") } },
        { "four leading spaces are not a fence", "    ```tarnwick\n    status: a\n    ```\n",
            { markdown("    ```tarnwick\n    status: a\n    ```\n") } },
        { "a block never closed takes the rest of the page",
            "Top\n```tarnwick\nstatus: open\nlast: x",
            { markdown("Top\n"), components({ { C::Status { "open" } }, unknown("last: x") }) } },
        { "a block with only comments leaves no segment", "A\n```tarnwick\n# note\n\n```\nB\n", { markdown("A\n"), markdown("B\n") } },
        { "a markdown stretch of white space between blocks is dropped",
            "```tarnwick\nstatus: a\n```\n \n```tarnwick\nstatus: b\n```\n",
            { components({ { C::Status { "a" } } }), components({ { C::Status { "b" } } }) } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(without_ranges(parse_page(c.text, "tarnwick")), c.expected) << c.name;
}

// Ranges are half-open byte offsets into the page: a segment starts at its first byte and ends
// just past its last.
TEST(ParsePage, SegmentsKnowTheirBytes)
{
    struct RangeCase {
        char const* name;
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    };
    // In the second case "Intro" and its line break fill bytes 0 to 5. The block's three lines
    // take 12, 10 and 4 bytes, so it runs from 6 to 32, and the last line ends at 38. Dropped
    // white space leaves a gap, as from 26 to 28 in the third case. In the last one ü, ß and é
    // take two bytes each, so the first line is 8 bytes long.
    std::vector<RangeCase> const cases {
        { "one markdown segment is the whole page", "# T\n", { { 0, 4 } } },
        { "a block runs from its opening fence through its closing line",
            "Intro\n```tarnwick\nstatus: a\n```\nAfter\n", { { 0, 6 }, { 6, 32 }, { 32, 38 } } },
        { "white space dropped between blocks keeps the others' places",
            "```tarnwick\nstatus: a\n```\n \n```tarnwick\nstatus: b\n```\n", { { 0, 26 }, { 28, 54 } } },
        { "a block never closed ends with the page", "Top\n```tarnwick\nstatus: open", { { 0, 4 }, { 4, 28 } } },
        { "offsets count bytes, not characters", "Grüße\n```tarnwick\nstatus: é\n```\n", { { 0, 8 }, { 8, 35 } } },
    };
    for (auto const& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (auto const& segment : parse_page(c.text, "tarnwick"))
            ranges.emplace_back(segment.start, segment.end);
        EXPECT_EQ(ranges, c.ranges) << c.name;
    }
}

struct ComponentCase {
    char const* name;
    std::string body;
    // Listed in the order the parser gives them, which is not always the order of the lines in the
    // body.
    std::vector<PageComponent> expected;
};

TEST(ParsePage, ReadsComponents)
{
    // Unusable lines land in two places. A line with no colon is put out before the component
    // still open, but an item refused while a gallery, a list of links or a spec is built follows
    // that component. When a field is repeated the last one counts even if it is unusable: an
    // upload whose second link is ftp ends up with no link, not with the first. Titles are the
    // exception and add up, with blank ones skipped.
    std::vector<ComponentCase> const cases {
        { "video relative to the page folder", "Video: ../media/Video\n", { { C::Video { "media/Video", false } } } },
        { "video from the project root", "video: /media/Video\n", { { C::Video { "media/Video", false } } } },
        { "video above the root", "video: ../../x\n", { unknown("video: ../../x") } },
        { "the last repeat field counts", "video: Cut\n  repeat: yes\n  repeat: no\n", { { C::Video { "tarnwick/Cut", false } } } },
        { "repeat on", "video: Cut\n\trepeat: ON \n", { { C::Video { "tarnwick/Cut", true } } } },
        { "scenes", "scenes: /Cut\n", { { C::Scenes { "Cut" } } } },
        { "status without a value", "status:\n", { unknown("status:") } },
        { "needs-you from value and items", "needs-you: Pick a take\n- \n- Check the title \n-\n",
            { { C::NeedsYou { { "Pick a take", "Check the title" } } } } },
        { "needs-you with nothing", "needs-you:\n", { { C::NeedsYou { {} } } } },
        { "include of a page", "include: Notes.MD\n", { { C::Include { "tarnwick/Notes.MD" } } } },
        { "include of a picture", "include: pic.png\n", { unknown("include: pic.png") } },
        { "upload defaults", "upload:\n  link: ftp://example.com/x\n", { { C::Upload { "Not uploaded", std::nullopt, std::nullopt, {} } } } },
        { "upload with the last link and thumbnail",
            "upload: Live\n  link: https://a.example/1\n  link: ftp://b\n  thumbnail: thumb.png\n  title: One\n  title:  \n  title: Two\n",
            { { C::Upload { "Live", std::nullopt, "tarnwick/thumb.png", { "One", "Two" } } } } },
        { "upload link kept",
            "upload: Live\n  link:  https://a.example/1 \n",
            { { C::Upload { "Live", "https://a.example/1", std::nullopt, {} } } } },
        { "gallery with escapes and a chosen picture",
            "gallery: Looks\n  chosen: pic%20one.png\n- pic%20one.png | First\n- 100%.png\n- two.png\n",
            { { C::Gallery { "Looks", { { "tarnwick/pic one.png", "First", true }, { "tarnwick/two.png", "", false } } } },
                unknown("100%.png") } },
        { "links of every kind",
            "links: See\n- Site | https://example.com/a?b\n- Script.md\n- Mail | mailto:a@b.c\n",
            { { C::Links { "See", { { "Site", { LinkTarget::Web { "https://example.com/a?b" } } },
                                      { "Script.md", { LinkTarget::ProjectPath { "tarnwick/Script.md" } } } } } },
                unknown("Mail | mailto:a@b.c") } },
        { "spec rows from fields and items",
            "spec: Sizes\n  Width: 10\n- Height: 5\n- oops\n",
            { { C::Spec { "Sizes", { { "Width", "10" }, { "Height", "5" } } } }, unknown("oops") } },
        { "a line without a colon lands before the open block",
            "status: a\nhello\n", { unknown("hello"), { C::Status { "a" } } } },
        { "an indented field before any block", "  key: value\n", { unknown("key: value") } },
        { "an item before any block", "- loose\n", { unknown("- loose") } },
        { "an unknown key unfolds into its lines",
            "note: x\n- a\n  b: c\n", { unknown("note: x"), unknown("a"), unknown("b: c") } },
        { "an empty key opens a block of its own", ": x\n", { unknown(": x") } },
        { "keys compare after lower-casing", "STATUS: Up\n", { { C::Status { "Up" } } } },
    };
    // The helper parses with the page folder tarnwick, which is why relative paths in the
    // expectations start with it.
    for (auto const& c : cases)
        EXPECT_EQ(block_components(c.body), c.expected) << c.name;
}

// With an empty page folder the paths must come out without a leading slash. The detour through a
// and back is resolved, so both lines name Cut.
TEST(ParsePage, ResolvesAgainstTheRootForAPageAtTheRoot)
{
    auto segments = parse_page("```tarnwick\nvideo: Cut\nscenes: ./a/../Cut\n```\n", "");
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(without_ranges(segments)[0], components({ { C::Video { "Cut", false } }, { C::Scenes { "Cut" } } }));
}

}
}

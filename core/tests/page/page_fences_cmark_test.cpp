// Fence detection checked against Debian's cmark, the CommonMark reference
// parser, on a corpus of pages: every fence we see must be a code block
// there with the same info string and body.

#include "page/page_fences.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// One code block as either side reports it. The defaulted comparison needs both the info string
// and the body to match exactly.
struct CodeBlock {
    std::string info;
    std::string content;
    friend bool operator==(CodeBlock const&, CodeBlock const&) = default;
};

// Lets the test framework print readable blocks when two lists differ; the square brackets make
// blanks at either end visible.
std::ostream& operator<<(std::ostream& out, CodeBlock const& block)
{
    return out << "info=[" << block.info << "] content=[" << block.content << "]";
}

// Goes through the text once from left to right and never looks again at what it has written. So
// "&amp;lt;" becomes "&lt;" and is not decoded a second time to "<".
std::string unescape_xml(std::string_view text)
{
    struct Entity {
        std::string_view name;
        char value;
    };
    constexpr Entity entities[] { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&#10;", '\n' } };
    std::string out;
    // The index moves inside the body, by the length of a matched entity or by one byte. An
    // ampersand that starts none of the listed entities is copied as it stands.
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (auto const& entity : entities) {
            if (text.substr(i).starts_with(entity.name)) {
                out.push_back(entity.value);
                i += entity.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out.push_back(text[i++]);
    }
    return out;
}

// Returns what cmark prints as XML for the file. If the pipe cannot be opened the result is empty,
// which the caller reads as a page without code blocks.
std::string run_cmark(std::filesystem::path const& file)
{
    std::string command = "cmark --to xml '" + file.string() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    // Appends just the bytes that were read, as the buffer is not null-terminated; a count of zero
    // ends the loop.
    while (auto count = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, count);
    ::pclose(pipe);
    return out;
}

// Plain searching is enough here because cmark escapes angle brackets and quotes in text and
// attributes. The next ">" therefore ends the tag, and page text that spells out a tag cannot be
// taken for one.
std::vector<CodeBlock> cmark_code_blocks(std::string const& xml)
{
    std::vector<CodeBlock> blocks;
    std::size_t at = 0;
    while ((at = xml.find("<code_block", at)) != std::string::npos) {
        auto tag_end = xml.find('>', at);
        auto tag = std::string_view(xml).substr(at, tag_end - at);
        CodeBlock block;
        if (auto info = tag.find("info=\""); info != std::string_view::npos) {
            // The 6 is the length of info=" so the value starts right after the quote. A block
            // without that attribute keeps an empty info string.
            auto start = info + 6;
            block.info = unescape_xml(tag.substr(start, tag.find('"', start) - start));
        }
        auto close = xml.find("</code_block>", tag_end);
        block.content = unescape_xml(std::string_view(xml).substr(tag_end + 1, close - tag_end - 1));
        blocks.push_back(std::move(block));
        // The search goes on from the closing tag, so blocks come out in page order.
        at = close;
    }
    return blocks;
}

// CommonMark removes up to the opening fence's indentation from each body
// line; our body keeps lines as written, so the comparison does the same.
std::vector<CodeBlock> our_code_blocks(std::string const& text)
{
    std::vector<CodeBlock> blocks;
    for (auto const& fence : scan_fences(text)) {
        // Counts the blanks before the opening fence; the fence character itself ends the loop.
        // With an indent of 2, a body line with three leading blanks keeps one, and a line with
        // one blank loses just that one.
        std::size_t indent = 0;
        while (text[fence.begin + indent] == ' ')
            ++indent;
        CodeBlock block { std::string(fence.info), {} };
        for (auto line : fence.body) {
            std::size_t strip = 0;
            while (strip < indent && strip < line.size() && line[strip] == ' ')
                ++strip;
            // Body lines come without their line ends, so each gets one newline, the last
            // included, as in cmark's output.
            block.content += std::string(line.substr(strip)) + "\n";
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

TEST(PageFences, AgreeWithCmark)
{
    std::filesystem::path folder = TARNWICK_TEST_DATA "/fences";
    std::size_t files = 0;
    for (auto const& item : std::filesystem::directory_iterator(folder)) {
        if (item.path().extension() != ".md")
            continue;
        ++files;
        // Opened in binary so that line ends reach scan_fences exactly as they are in the file
        // cmark reads.
        std::ifstream in(item.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto expected = cmark_code_blocks(run_cmark(item.path()));
        // The lists are compared whole and in order, so a code block that only cmark finds fails
        // the test as well.
        EXPECT_EQ(our_code_blocks(text.str()), expected) << item.path().filename();
    }
    // Without a minimum count, a folder with no pages would pass with nothing compared.
    EXPECT_GE(files, 5u);
}

TEST(PageFences, MarksComponentBlocksByTheirFirstWord)
{
    struct Case {
        char const* text;
        bool component;
    };
    // The first word decides, whatever its letter case and with blanks allowed before it. It must
    // match in full, so tarnwicks is refused, and a tag in second place does not count. In the
    // last case the bytes are U+2003, a wide blank that ends the word just as a tab does.
    std::vector<Case> const cases {
        { "```tarnwick\n```\n", true },
        { "```  TarnWick\tmore\n```\n", true },
        { "```tarnwicks\n```\n", false },
        { "``` js tarnwick\n```\n", false },
        { "~~~tarnwick\xE2\x80\x83x\n~~~\n", true },
    };
    for (auto const& c : cases) {
        auto fences = scan_fences(c.text);
        ASSERT_EQ(fences.size(), 1u) << c.text;
        EXPECT_EQ(fences[0].component, c.component) << c.text;
    }
}

}
}

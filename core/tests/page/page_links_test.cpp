/*
 * Checks how link text on a page becomes a path inside the project, and the two small text helpers
 * for schemes and for key and value pairs. All three functions answer with an optional, and the
 * tables pin down when there is no answer as much as what the answer is.
 */
#include "page/page_links.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

struct LinkCase {
    char const* name;
    std::string folder;
    std::string link;
    // No value means the link does not lead to a place in the project. An empty string is a real
    // answer: the project root.
    std::optional<std::string> expected;
};

TEST(ResolvePageLink, FollowsTheRules)
{
    // A link starts from the page's folder unless it begins with a slash. From tarnwick, one ".."
    // reaches the root and a second would leave it, so "../../a" has no answer. Escapes must be
    // two hex digits and decode to valid UTF-8: "%20" gives a blank, while "%.p" and a lone "%FF"
    // refuse the whole link.
    std::vector<LinkCase> const cases {
        { "relative to the folder", "tarnwick", "media/a.png", "tarnwick/media/a.png" },
        { "up one level", "tarnwick", "../media/a.png", "media/a.png" },
        { "from the root", "tarnwick", "/media/a.png", "media/a.png" },
        { "above the root", "tarnwick", "../../a", std::nullopt },
        { "empty", "tarnwick", "  ", std::nullopt },
        { "angle brackets", "", "<My Page.md>", "My Page.md" },
        { "empty angle brackets", "", "<>", std::nullopt },
        { "a lone bracket is text", "", "<", "<" },
        { "anchor only", "", "#top", std::nullopt },
        { "anchor in brackets", "", "<#top>", std::nullopt },
        { "web address", "", "https://example.com/a", std::nullopt },
        { "query and anchor are cut", "t", "a.md?x=1#y", "t/a.md" },
        { "percent escape", "", "pic%20one.png", "pic one.png" },
        { "percent escape of UTF-8", "", "caf%C3%A9.md", "caf\xC3\xA9.md" },
        { "bad percent escape", "", "100%.png", std::nullopt },
        { "percent escape that is not UTF-8", "", "a%FF.png", std::nullopt },
        { "dot parts", "a/b", "./c/./d", "a/b/c/d" },
        { "the root itself", "a", "..", "" },
        { "a drive part is refused", "", "x/C:/y", std::nullopt },
        { "a drive-like scheme is a scheme", "", "C:notes", std::nullopt },
        { "backslashes separate", "", "a\\b.md", "a/b.md" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(resolve_page_link(c.folder, c.link), c.expected) << c.name;
}

TEST(LinkScheme, TakesTheTextBeforeTheColon)
{
    struct Case {
        char const* input;
        std::optional<std::string> expected;
    };
    // The result is lower-cased and may start with a digit. Nothing before the colon, a blank
    // before it or an opening angle bracket gives no scheme.
    std::vector<Case> const cases {
        { "HTTPS://x", "https" },
        { "mailto:a@b", "mailto" },
        { "1a+b-c.d:x", "1a+b-c.d" },
        { ":x", std::nullopt },
        { "no colon", std::nullopt },
        { "a b:c", std::nullopt },
        { "<http://x>", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(link_scheme(c.input), c.expected) << c.input;
}

TEST(SplitKeyValue, TrimsBothSides)
{
    using Pair = std::optional<std::pair<std::string, std::string>>;
    // Only the outer blanks of each side go; the one inside "10 cm" stays.
    EXPECT_EQ(split_key_value(" Width : 10 cm "), (Pair { { "Width", "10 cm" } }));
    EXPECT_EQ(split_key_value("key:"), (Pair { { "key", "" } }));
    // The first colon splits, so later ones belong to the value.
    EXPECT_EQ(split_key_value("a: b: c"), (Pair { { "a", "b: c" } }));
    // The key is a single U+2003, which trimming removes. An empty key gives no pair, although an
    // empty value, as above, does.
    EXPECT_EQ(split_key_value("\xE2\x80\x83:x"), Pair {});
    EXPECT_EQ(split_key_value("none"), Pair {});
}

}
}

#include "media_request/media_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarnwick::webview {
namespace {

TEST(MediaTarget, NamesTheDecodedAbsolutePathAfterTheCapability)
{
    struct Case {
        char const* name;
        std::string target;
        std::optional<std::string> path;
    };
    Case const cases[] = {
        { "plain", "/cap/%2Fhome%2Fme%2Fa.png", "/home/me/a.png" },
        { "the page's version is no part of the path", "/cap/%2Fa.png?v=3", "/a.png" },
        { "escaped question mark stays in the name", "/cap/%2Fwhat%3F.txt?v=1", "/what?.txt" },
        { "bytes that are not UTF-8", "/cap/%2Fbad-%FF.txt", std::string("/bad-\xff.txt") },
        { "slashes left unescaped", "/cap//a/b.png", "/a/b.png" },
        { "another capability", "/cab/%2Fa.png", std::nullopt },
        { "the capability without its slash", "/cap%2Fa.png", std::nullopt },
        { "a longer capability", "/capx/%2Fa.png", std::nullopt },
        { "a relative path", "/cap/a.png", std::nullopt },
        { "nothing after the capability", "/cap/", std::nullopt },
        { "a NUL byte", "/cap/%2Fa%00.png", std::nullopt },
        { "a broken escape", "/cap/%2Fa%G1.png", std::nullopt },
        { "a cut escape", "/cap/%2Fa%4", std::nullopt },
        { "no leading slash", "cap/%2Fa.png", std::nullopt },
    };
    for (auto const& c : cases)
        EXPECT_EQ(media_target_path(c.target, "cap"), c.path) << c.name;
}

}
}

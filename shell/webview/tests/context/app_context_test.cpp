#include "window/app_context.h"

#include <gtest/gtest.h>

#include <array>

namespace tarnwick::webview {
namespace {

TEST(AppContext, PolicyListsTheTenDirectivesWithTheMediaOriginAndHashes)
{
    std::array<std::string_view, 2> const hashes { "'sha256-a'", "'sha256-b'" };
    EXPECT_EQ(content_security_policy("http://127.0.0.1:4711", hashes),
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-a' 'sha256-b'; style-src 'self' 'unsafe-inline'; "
        "img-src 'self' http://127.0.0.1:4711 data: blob:; media-src 'self' http://127.0.0.1:4711 data: blob:; font-src 'self'; "
        "connect-src 'self'; object-src 'none'; base-uri 'self'; frame-ancestors 'none'");
}

TEST(AppContext, KnowsTheAppsOwnUrls)
{
    struct Case {
        char const* url;
        bool own;
    };
    Case const cases[] = {
        { "tarnwick://app/index.html", true },
        { "tarnwick://app", true },
        { "tarnwick://app/?x#y", true },
        { "tarnwick://apps/index.html", false },
        { "tarnwick://app.evil/index.html", false },
        { "tarnwick://app:80/index.html", false },
        { "http://127.0.0.1/tarnwick://app/", false },
        { "about:blank", false },
        { "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(is_app_url(c.url), c.own) << c.url;
}

TEST(AppContext, GrantsTheMicrophoneAndDeviceNamesToTheOwnPageOnly)
{
    using Kind = PermissionAsk::Kind;
    struct Case {
        char const* name;
        PermissionAsk ask;
        char const* page;
        bool allowed;
    };
    Case const cases[] = {
        { "microphone", { Kind::Media, true, false, false }, "tarnwick://app/index.html", true },
        { "microphone elsewhere", { Kind::Media, true, false, false }, "http://127.0.0.1:9/x.html", false },
        { "camera", { Kind::Media, false, true, false }, "tarnwick://app/index.html", false },
        { "microphone and camera", { Kind::Media, true, true, false }, "tarnwick://app/index.html", false },
        { "screen", { Kind::Media, false, false, true }, "tarnwick://app/index.html", false },
        { "device names", { Kind::DeviceNames }, "tarnwick://app/index.html", true },
        { "device names elsewhere", { Kind::DeviceNames }, "about:blank", false },
        { "anything else", { Kind::Other }, "tarnwick://app/index.html", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(page_may_use(c.ask, c.page), c.allowed) << c.name;
}

}
}

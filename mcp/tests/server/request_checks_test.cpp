#include "server/request_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {
namespace {

constexpr std::uint16_t port = 51234;
constexpr std::string_view token = "0123456789abcdef0123456789abcdef";

struct Case {
    std::string_view name;
    std::optional<std::string> value;
    bool allowed;
};

TEST(RequestChecks, Host)
{
    Case const cases[] = {
        { "loopback with port", "127.0.0.1:51234", true },
        { "localhost with port", "localhost:51234", true },
        { "missing", std::nullopt, false },
        { "no port", "127.0.0.1", false },
        { "other port", "127.0.0.1:47130", false },
        { "capital letters", "LOCALHOST:51234", false },
        { "ipv6 loopback", "[::1]:51234", false },
        { "rebound name", "evil.example:51234", false },
        { "trailing space", "127.0.0.1:51234 ", false },
        { "not visible ascii", "127.0.0.1:51234\x01", false },
        { "empty", "", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(host_allowed(c.value, port), c.allowed) << c.name;
}

TEST(RequestChecks, Origin)
{
    Case const cases[] = {
        { "absent", std::nullopt, true },
        { "not visible ascii skips the check", "http://evil.example\x7f", true },
        { "http localhost any port", "http://localhost:3000", true },
        { "http loopback", "http://127.0.0.1:8080", true },
        { "https loopback without port", "https://127.0.0.1", true },
        { "app scheme", "tarnwick://localhost", true },
        { "app host over https", "https://tarnwick.localhost", true },
        { "app host over http with path", "http://tarnwick.localhost/index.html", true },
        { "opaque null", "null", false },
        { "empty", "", false },
        { "other host", "http://evil.example", false },
        { "localhost with more letters", "http://localhostx:3000", false },
        { "subdomain of localhost", "http://evil.localhost", false },
        { "https prefix only", "https://", false },
        { "http prefix only", "http://", false },
        { "other scheme", "ftp://localhost", false },
        { "capital scheme", "HTTP://localhost", false },
        { "capital host", "http://LOCALHOST", false },
        { "userinfo trick", "http://localhost@evil.example", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(origin_allowed(c.value), c.allowed) << c.name;
}

TEST(RequestChecks, BearerToken)
{
    std::string const good = "Bearer " + std::string(token);
    std::string one_changed = good;
    one_changed.back() = 'g';
    Case const cases[] = {
        { "exact", good, true },
        { "blanks around the token", "Bearer   " + std::string(token) + " \t", true },
        { "missing", std::nullopt, false },
        { "lower-case scheme", "bearer " + std::string(token), false },
        { "no space", "Bearer" + std::string(token), false },
        { "one byte changed", one_changed, false },
        { "one byte shorter", good.substr(0, good.size() - 1), false },
        { "one byte longer", good + "0", false },
        { "scheme only", "Bearer ", false },
        { "basic auth", "Basic " + std::string(token), false },
        { "not visible ascii", good + "\x01", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(token_allowed(c.value, token), c.allowed) << c.name;
    EXPECT_FALSE(token_allowed(std::string("Bearer "), "")) << "an empty configured token never matches";
}

TEST(RequestChecks, FirstFailingCheckDecides)
{
    struct OrderCase {
        std::string_view name;
        std::vector<HttpHeader> headers;
        unsigned status; // 0: passes
        std::string_view message;
    };
    std::string const auth = "Bearer " + std::string(token);
    OrderCase const cases[] = {
        { "all good", { { "Host", "127.0.0.1:51234" }, { "Authorization", auth } }, 0, "" },
        { "wrong host and token", { { "Host", "example.com" }, { "Authorization", "Bearer x" } }, 403,
            "this server only answers requests addressed to 127.0.0.1" },
        { "web page without token", { { "host", "localhost:51234" }, { "origin", "http://evil.example" } }, 403,
            "requests from web pages are refused" },
        { "no token", { { "HOST", "localhost:51234" } }, 401,
            "missing or wrong bearer token; copy the connection settings from Tarnwick Ossel" },
    };
    for (auto const& c : cases) {
        HttpRequest request;
        request.method = "POST";
        request.target = "/mcp";
        request.headers = c.headers;
        auto refusal = check_request(request, { token, port });
        if (c.status == 0) {
            EXPECT_FALSE(refusal.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << c.name;
        EXPECT_EQ(refusal->status, c.status) << c.name;
        EXPECT_EQ(refusal->body, R"({"error":{"code":-32000,"message":")" + std::string(c.message) + R"("},"id":null,"jsonrpc":"2.0"})") << c.name;
        ASSERT_EQ(refusal->headers.size(), 1u) << c.name;
        EXPECT_EQ(refusal->headers[0].value, "application/json") << c.name;
    }
}

}
}

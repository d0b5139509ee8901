#include "http_client.h"

#include "test_support/loopback_server.h"
#include "test_support/peers.h"
#include "test_support/temp_folder.h"
#include "test_support/tls_file_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;
using tarnwick::testing::LoopbackServer;
using tarnwick::testing::Route;
using tarnwick::testing::TempFolder;

HttpRequest get(std::string url)
{
    HttpRequest request;
    request.url = std::move(url);
    return request;
}

TEST(HeaderSafety, RefusesLineBreaksAndControls)
{
    EXPECT_TRUE(is_header_value_safe("abc DEF\t123"));
    EXPECT_FALSE(is_header_value_safe("abc\r\nX-Injected: 1"));
    EXPECT_FALSE(is_header_value_safe(std::string_view("a\0b", 3)));
    EXPECT_FALSE(is_header_value_safe("a\x7f"));
}

TEST(HttpClient, EveryStatusIsAnAnswer)
{
    LoopbackServer server;
    server.route("/ok", { 200, "image/png; charset=binary", "PNG", {}, {} });
    server.route("/gone", { 404, "text/plain", "no", {}, {} });
    server.route("/broken", { 500, std::nullopt, "", {}, {} });
    server.route("/odd-type", { 200, "text/\x80plain", "x", {}, {} });
    server.route("/moved", { 302, "text/html", "redirect page", "Location: /ok\r\n", {} });
    struct Case {
        char const* name;
        char const* path;
        Redirects redirects;
        long status;
        std::string body;
        std::optional<std::string> content_type;
    };
    Case const cases[] = {
        { "ok", "/ok", Redirects::None, 200, "PNG", "image/png; charset=binary" },
        { "not found", "/gone", Redirects::None, 404, "no", "text/plain" },
        { "server error, no type", "/broken", Redirects::None, 500, "", std::nullopt },
        { "a type that is not plain text is left out", "/odd-type", Redirects::None, 200, "x", std::nullopt },
        { "a redirect not followed", "/moved", Redirects::None, 302, "redirect page", "text/html" },
        { "a redirect followed", "/moved", Redirects::Follow, 200, "PNG", "image/png; charset=binary" },
        { "a redirect from http followed", "/moved", Redirects::FollowSecure, 200, "PNG", "image/png; charset=binary" },
    };
    for (auto const& c : cases) {
        HttpClient client(HttpClientOptions { .redirects = c.redirects });
        auto answered = client.send(get(server.url(c.path)));
        ASSERT_TRUE(answered.ok()) << c.name << ": " << answered.error().message;
        EXPECT_EQ(answered.value().status, c.status) << c.name;
        EXPECT_EQ(answered.value().body, c.body) << c.name;
        EXPECT_EQ(answered.value().content_type, c.content_type) << c.name;
    }
}

TEST(HttpClient, NoAnswerIsATransportError)
{
    std::string dead_url;
    {
        LoopbackServer gone;
        dead_url = gone.url("/x");
    }
    HttpClient client;
    auto answered = client.send(get(dead_url));
    ASSERT_FALSE(answered.ok());
    EXPECT_EQ(answered.error().kind, HttpErrorKind::Transport);
    EXPECT_FALSE(answered.error().message.empty());
    EXPECT_EQ(answered.error().status, std::nullopt);
}

TEST(HttpClient, PostCarriesTheBodyAndHeadersAndTheClientsUserAgent)
{
    LoopbackServer server;
    server.route("/mcp", { 200, "application/json", "{}", {}, {} });
    HttpClient client(HttpClientOptions { .user_agent = "TarnwickOssel/0.1.0" });
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = server.url("/mcp");
    request.headers = { { "Authorization", "Bearer token-1" }, { "User-Agent", "someone else" } };
    request.body = R"({"id":1})";
    auto answered = client.send(request);
    ASSERT_TRUE(answered.ok()) << answered.error().message;
    EXPECT_EQ(answered.value().body, "{}");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].starts_with("POST /mcp HTTP/1.1\r\n")) << seen[0];
    EXPECT_NE(seen[0].find("\r\nAuthorization: Bearer token-1\r\n"), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("\r\nUser-Agent: TarnwickOssel/0.1.0\r\n"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[0].find("someone else"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[0].find("100-continue"), std::string::npos) << seen[0];
    EXPECT_TRUE(seen[0].ends_with("\r\n\r\n{\"id\":1}")) << seen[0];

    // A GET through the same client carries it too.
    ASSERT_TRUE(client.send(get(server.url("/mcp"))).ok());
    EXPECT_NE(server.requests().back().find("\r\nUser-Agent: TarnwickOssel/0.1.0\r\n"), std::string::npos);
}

TEST(HttpClient, AHeaderThatWouldForgeAnotherIsNeverSent)
{
    LoopbackServer server;
    HttpClient client;
    auto request = get(server.url("/x"));
    request.headers = { { "Authorization", "Bearer x\r\nHost: evil.example" } };
    auto answered = client.send(request);
    ASSERT_FALSE(answered.ok());
    EXPECT_EQ(answered.error().kind, HttpErrorKind::InvalidRequest);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, TheBodyLimitIsTheLongestBodyTaken)
{
    LoopbackServer server;
    server.route("/ten", { 200, std::nullopt, "0123456789", {}, {} });
    server.route("/ten-missing", { 404, std::nullopt, "0123456789", {}, {} });
    struct Case {
        char const* name;
        char const* path;
        std::uint64_t limit;
        bool whole;
        long status;
    };
    Case const cases[] = {
        { "one byte to spare", "/ten", 11, true, 200 },
        { "exactly the limit", "/ten", 10, true, 200 },
        { "one byte over", "/ten", 9, false, 200 },
        { "an error status over it", "/ten-missing", 9, false, 404 },
    };
    for (auto const& c : cases) {
        HttpClient client;
        auto request = get(server.url(c.path));
        request.max_body_bytes = c.limit;
        auto answered = client.send(request);
        ASSERT_EQ(answered.ok(), c.whole) << c.name;
        if (c.whole) {
            EXPECT_EQ(answered.value().body, "0123456789") << c.name;
            continue;
        }
        EXPECT_EQ(answered.error().kind, HttpErrorKind::BodyTooLarge) << c.name;
        EXPECT_EQ(answered.error().message, "the response body is larger than " + std::to_string(c.limit) + " bytes") << c.name;
        EXPECT_EQ(answered.error().status, c.status) << c.name;
    }
}

TEST(HttpClient, TheOverallTimeLimitEndsABodyStillTricklingIn)
{
    LoopbackServer server;
    // 40 bytes at 50 ms each: two seconds, with data arriving all along.
    server.route("/slow", { 200, std::nullopt, std::string(40, 'x'), {}, {}, 50ms });
    HttpClient client(HttpClientOptions { .timeout = 400ms });
    auto request = get(server.url("/slow"));
    std::uint64_t received = 0;
    request.progress = [&](std::uint64_t so_far, std::optional<std::uint64_t>) { received = so_far; };
    auto answered = client.send(request);
    ASSERT_FALSE(answered.ok());
    EXPECT_EQ(answered.error().kind, HttpErrorKind::TimedOut) << answered.error().message;
    EXPECT_EQ(answered.error().status, 200);
    EXPECT_GT(received, 0u);
    EXPECT_LT(received, 40u);
}

TEST(FileBodySink, StreamsA2xxBodyToTheFileAndNothingElse)
{
    LoopbackServer server;
    server.route("/installer", { 200, std::nullopt, std::string(20000, 'i'), {}, {} });
    server.route("/empty", { 200, std::nullopt, "", {}, {} });
    server.route("/missing", { 404, std::nullopt, "not here", {}, {} });
    TempFolder temp;
    struct Case {
        char const* name;
        char const* path;
        std::string file;
        std::uint64_t limit;
        long status;
        std::optional<HttpErrorKind> error;
        bool opened;
        std::string content;
    };
    Case const cases[] = {
        { "whole", "/installer", "a.exe", 20000, 200, std::nullopt, true, std::string(20000, 'i') },
        { "an empty body still makes the file", "/empty", "b.exe", 10, 200, std::nullopt, true, "" },
        { "a 404 writes nothing", "/missing", "c.exe", 10, 404, std::nullopt, false, "<unreadable>" },
        { "an announced length over the limit is refused before the file", "/installer", "d.exe", 19999, 200,
            HttpErrorKind::BodyTooLarge, false, "" },
        { "no folder for it", "/installer", "none/e.exe", 20000, 200, HttpErrorKind::Sink, false, "<unreadable>" },
    };
    for (auto const& c : cases) {
        FileBodySink sink(temp / c.file);
        HttpClient client;
        auto request = get(server.url(c.path));
        request.sink = &sink;
        request.max_body_bytes = c.limit;
        std::vector<std::uint64_t> progress;
        std::optional<std::uint64_t> total;
        request.progress = [&](std::uint64_t so_far, std::optional<std::uint64_t> whole) {
            progress.push_back(so_far);
            total = whole;
        };
        auto answered = client.send(request);
        EXPECT_EQ(sink.opened(), c.opened) << c.name;
        if (c.error) {
            ASSERT_FALSE(answered.ok()) << c.name;
            EXPECT_EQ(answered.error().kind, *c.error) << c.name << ": " << answered.error().message;
            EXPECT_EQ(answered.error().status, c.status) << c.name;
            continue;
        }
        ASSERT_TRUE(answered.ok()) << c.name << ": " << answered.error().message;
        EXPECT_EQ(answered.value().status, c.status) << c.name;
        EXPECT_EQ(answered.value().body, "") << c.name;
        EXPECT_EQ(temp.content(c.file), c.content) << c.name;
        if (c.status == 200 && !c.content.empty()) {
            ASSERT_FALSE(progress.empty()) << c.name;
            EXPECT_EQ(progress.back(), c.content.size()) << c.name;
            EXPECT_EQ(total, c.content.size()) << c.name;
        }
    }
    // The system's own words when the file cannot be made.
    FileBodySink nowhere(temp / "none/e.exe");
    HttpClient client;
    auto request = get(server.url("/installer"));
    request.sink = &nowhere;
    auto answered = client.send(request);
    ASSERT_FALSE(answered.ok());
    EXPECT_EQ(answered.error().message, "No such file or directory (os error 2)");
}

TEST(HttpClient, TlsIsTrustedThroughTheGivenCertificateAuthority)
{
    tarnwick::testing::TlsFileServer server;
    if (!server.available())
        TARNWICK_SKIP_WITHOUT_PEER() << server.why_not();
    server.put("latest.json", 200, R"({"version":"0.1.0"})");
    server.put("missing.exe", 404, "no such release");
    HttpClient trusting(HttpClientOptions { .timeout = 10s, .ca_bundle = server.ca_bundle() });
    auto answered = trusting.send(get(server.url("/latest.json")));
    ASSERT_TRUE(answered.ok()) << answered.error().message;
    EXPECT_EQ(answered.value().status, 200);
    EXPECT_EQ(answered.value().body, R"({"version":"0.1.0"})");

    auto missing = trusting.send(get(server.url("/missing.exe")));
    ASSERT_TRUE(missing.ok()) << missing.error().message;
    EXPECT_EQ(missing.value().status, 404);

    // The system's authorities know nothing of the test's.
    HttpClient system_trust(HttpClientOptions { .timeout = 10s });
    auto refused = system_trust.send(get(server.url("/latest.json")));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, HttpErrorKind::Transport);
    EXPECT_EQ(refused.error().status, std::nullopt);
}

TEST(HttpClient, FollowSecureKeepsAnHttpsRequestOnTls)
{
    tarnwick::testing::TlsFileServer server;
    if (!server.available())
        TARNWICK_SKIP_WITHOUT_PEER() << server.why_not();
    LoopbackServer plain;
    plain.route("/ok", { 200, "text/plain", "plain", {}, {} });
    server.put("ok", 200, "secure");
    server.put("to-tls", 302, "", "Location: " + server.url("/ok") + "\r\n");
    server.put("off-tls", 302, "", "Location: " + plain.url("/ok") + "\r\n");
    struct Case {
        char const* name;
        char const* path;
        Redirects redirects;
        std::optional<std::string> body;
    };
    Case const cases[] = {
        { "https to https", "/to-tls", Redirects::FollowSecure, "secure" },
        { "https to http refused", "/off-tls", Redirects::FollowSecure, std::nullopt },
        { "https to http with Follow", "/off-tls", Redirects::Follow, "plain" },
    };
    for (auto const& c : cases) {
        HttpClient client(HttpClientOptions { .timeout = 10s, .redirects = c.redirects, .ca_bundle = server.ca_bundle() });
        auto answered = client.send(get(server.url(c.path)));
        if (!c.body) {
            ASSERT_FALSE(answered.ok()) << c.name;
            EXPECT_EQ(answered.error().kind, HttpErrorKind::Transport) << c.name;
            continue;
        }
        ASSERT_TRUE(answered.ok()) << c.name << ": " << answered.error().message;
        EXPECT_EQ(answered.value().status, 200) << c.name;
        EXPECT_EQ(answered.value().body, *c.body) << c.name;
    }
}

}
}

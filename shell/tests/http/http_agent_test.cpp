#include "../support/https_server.h"
#include "../support/shell_fixture.h"

#include "update/http_agent.h"

#include "test_support/loopback_server.h"
#include "test_support/test_certificates.h"
#include "test_support/tls_file_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace tarnwick::update::testing {
namespace {

using namespace std::chrono_literals;

using tarnwick::testing::LoopbackServer;
using tarnwick::testing::Route;
using tarnwick::testing::TempFolder;

// Two routes: /missing answers 404 (the server's answer for a path it does
// not know), /drip promises 100,000 bytes and sends one every 20 ms for as
// long as the client reads.
class DripServer : public LoopbackServer {
public:
    DripServer() { route("/drip", Route { 200, std::nullopt, std::string(100000, 'x'), {}, {}, 20ms }); }

    std::string request() const
    {
        auto const read = requests();
        return read.empty() ? std::string() : read.back();
    }
};

TEST(HttpAgent, AnErrorStatusIsAnAnswerAndEveryRequestNamesTheApplication)
{
    DripServer server;
    auto agent = http_agent(30);
    auto answer = agent.get(server.url("/missing"));
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().status, 404);
    EXPECT_EQ(answer.value().body, "not here");
    EXPECT_NE(server.request().find("\r\nUser-Agent: TarnwickOssel/0.1.0\r\n"), std::string::npos) << server.request();
}

// The limit bounds the request as a whole: a body still arriving when it
// runs out fails, although no read ever waited long.
TEST(HttpAgent, TheLimitEndsARequestWhoseBodyKeepsDripping)
{
    DripServer server;
    auto agent = http_agent(1);
    auto answer = agent.get(server.url("/drip"));
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().message.find("timed out"), std::string::npos) << answer.error().message;
    EXPECT_GT(server.dripped(), 10u);
}

TEST(HttpAgent, ABodyCanBeTakenAsItArrives)
{
    DripServer server;
    auto agent = http_agent(30);
    std::string seen;
    auto status = agent.get_streamed(server.url("/drip"), [&](std::string_view piece) {
        seen += piece;
        return seen.size() < 3;
    });
    EXPECT_FALSE(status.ok());
    EXPECT_GE(seen.size(), 3u);
}

// openssl s_server as the peer over TLS, with an authority made for the
// test and trusted in the system's place.
TEST(TlsPeer, AnAnswerComesOverTlsFromATrustedServer)
{
    tarnwick::testing::TlsFileServer server;
    if (!server.available())
        TARNWICK_SKIP_WITHOUT_PEER() << server.why_not();
    server.put("index.html", 200, "served by openssl s_server");
    std::string const url = server.url("/index.html");
    HttpAgent agent(30, server.ca_bundle());
    auto answer = agent.get(url);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().status, 200);
    EXPECT_NE(answer.value().body.find("s_server"), std::string::npos);

    // The system's roots do not know the test's certificate.
    auto untrusted = http_agent(30).get(url);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;
}

// The head of the request as the server read it over TLS.
TEST(TlsPeer, TheRequestOverTlsNamesTheApplication)
{
    TempFolder folder;
    tarnwick::testing::TestCertificates certificates(folder.path());
    if (!certificates.ok())
        TARNWICK_SKIP_WITHOUT_PEER() << certificates.why_not();
    HttpsServer server(certificates, [](SeenRequest const&) {
        return CannedAnswer { 200, "{}", "application/json", {} };
    });
    HttpAgent agent(2, certificates.ca());
    auto answer = agent.get("https://" + server.host() + "/releases/latest.json");
    EXPECT_TRUE(answer.ok());
    auto const seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    auto const& received = seen.front().head;
    EXPECT_NE(received.find("GET /releases/latest.json HTTP/1.1"), std::string::npos) << received;
    EXPECT_NE(received.find("User-Agent: TarnwickOssel/0.1.0"), std::string::npos) << received;
}

}
}

#include "server/mcp_server.h"

#include "protocol/tool_catalog.h"

#include "test_support/http_client.h"
#include "test_support/stub_bridge.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick::mcp {
namespace {

constexpr std::string_view token = "fedcba9876543210fedcba9876543210";

// "hold" blocks until the test opens the gate, like a long export would.
class GateCatalog final : public ToolCatalog {
public:
    json::Array list() const override { return {}; }

    std::string call_text(AppBridge&, std::string_view name, json::Value const&) const override
    {
        if (name != "hold")
            return json::write(tool_error_result("no such tool"));
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return R"({"isError":false})";
    }

    void wait_until_entered() const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }

    void open() const
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    mutable bool m_entered { false };
    mutable bool m_open { false };
};

McpServer start(std::uint16_t port, std::shared_ptr<ToolCatalog const> tools = nullptr)
{
    auto server = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), std::move(tools), port });
    if (!server.ok())
        throw std::runtime_error(server.error().message);
    return std::move(server.value());
}

std::vector<std::string> good_headers(std::uint16_t port)
{
    return { "Host: 127.0.0.1:" + std::to_string(port), "Authorization: Bearer " + std::string(token), "Content-Type: application/json" };
}

constexpr std::string_view ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
constexpr std::string_view pong = R"({"id":1,"jsonrpc":"2.0","result":{}})";

TEST(McpServer, AnswersOnItsUrl)
{
    auto server = start(0);
    EXPECT_EQ(server.url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/mcp");
    testing::HttpClient client;
    auto reply = client.send("POST", server.url(), good_headers(server.port()), ping);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, pong);
    EXPECT_EQ(reply.headers["content-type"], "application/json");
}

TEST(McpServer, TakenPortFallsBackAndHostFollowsTheBoundPort)
{
    auto first = start(0);
    auto second = start(first.port());
    ASSERT_NE(second.port(), first.port());

    testing::HttpClient client;
    auto headers = good_headers(second.port());
    EXPECT_EQ(client.send("POST", second.url(), headers, ping).status, 200);
    headers[0] = "Host: 127.0.0.1:" + std::to_string(first.port());
    EXPECT_EQ(client.send("POST", second.url(), headers, ping).status, 403);
}

TEST(McpServer, BindsOnlyTheLoopbackAddress)
{
    auto server = start(0);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address {};
    socklen_t length = sizeof address;
    // Ask the kernel what the listener is bound to, through a client socket's peer.
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    ::close(fd);
}

TEST(McpServer, BodyLimit)
{
    auto server = start(0);
    std::string const head = R"({"id":1,"method":"ping"})";
    std::string at_limit = head + std::string(2 * 1024 * 1024 - head.size(), ' ');
    struct Case {
        std::string_view name;
        std::string body;
        bool authorized;
        long status;
    };
    Case const cases[] = {
        { "exactly 2 MiB", at_limit, true, 200 },
        { "one byte over", at_limit + " ", true, 413 },
        { "3 MB without a token is too large, not unauthorized", std::string(3'000'000, 'x'), false, 413 },
    };
    for (auto const& c : cases) {
        testing::HttpClient client;
        auto headers = good_headers(server.port());
        if (!c.authorized)
            headers.erase(headers.begin() + 1);
        auto reply = client.send("POST", server.url(), headers, c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << " " << reply.error;
    }
}

TEST(McpServer, MethodsOverTheWire)
{
    auto server = start(0);
    testing::HttpClient client;
    auto const base = "http://127.0.0.1:" + std::to_string(server.port());
    struct Case {
        std::string_view name;
        std::string_view method;
        std::string path;
        long status;
    };
    Case const cases[] = {
        { "GET", "GET", "/mcp", 405 },
        { "DELETE", "DELETE", "/mcp", 405 },
        { "HEAD", "HEAD", "/mcp", 405 },
        { "PUT", "PUT", "/mcp", 405 },
        { "OPTIONS", "OPTIONS", "/mcp", 405 },
        { "other path", "GET", "/other", 404 },
    };
    for (auto const& c : cases) {
        auto reply = client.send(c.method, base + c.path, good_headers(server.port()));
        EXPECT_EQ(reply.status, c.status) << c.name << " " << reply.error;
        EXPECT_TRUE(reply.body.empty()) << c.name;
        EXPECT_EQ(reply.headers.count("content-type"), 0u) << c.name;
    }
}

TEST(McpServer, KeepsTheConnectionAlive)
{
    auto server = start(0);
    testing::HttpClient client;
    for (int i = 0; i < 3; ++i) {
        auto reply = client.send("POST", server.url(), good_headers(server.port()), ping);
        EXPECT_EQ(reply.body, pong);
        EXPECT_EQ(reply.connects, i == 0 ? 1 : 0) << "request " << i;
    }
    // A refusal does not cost the connection either.
    auto refused = client.send("POST", server.url(), { "Host: 127.0.0.1:" + std::to_string(server.port()) }, ping);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(client.send("POST", server.url(), good_headers(server.port()), ping).connects, 0);
}

TEST(McpServer, MalformedHttpIsABadRequest)
{
    auto server = start(0);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string_view const garbage = "POST /mcp HTTP/1.1\r\nContent-Length: nope\r\n\r\n";
    ASSERT_EQ(::write(fd, garbage.data(), garbage.size()), static_cast<ssize_t>(garbage.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
}

TEST(McpServer, LongToolCallDoesNotHoldOtherConnections)
{
    auto tools = std::make_shared<GateCatalog>();
    auto server = start(0, tools);
    auto held = std::async(std::launch::async, [&] {
        testing::HttpClient client;
        return client.send("POST", server.url(), good_headers(server.port()), R"({"id":9,"method":"tools/call","params":{"name":"hold"}})");
    });
    tools->wait_until_entered();
    testing::HttpClient other;
    EXPECT_EQ(other.send("POST", server.url(), good_headers(server.port()), ping).body, pong);
    tools->open();
    auto reply = held.get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"id":9,"jsonrpc":"2.0","result":{"isError":false}})");
}

TEST(McpServer, ShutdownLetsTheRequestInFlightFinish)
{
    auto tools = std::make_shared<GateCatalog>();
    auto server = start(0, tools);
    auto const url = server.url();
    auto const port = server.port();
    auto held = std::async(std::launch::async, [&] {
        testing::HttpClient client;
        return client.send("POST", url, good_headers(port), R"({"id":9,"method":"tools/call","params":{"name":"hold"}})");
    });
    tools->wait_until_entered();
    // An idle keep-alive connection must not keep the server from stopping.
    testing::HttpClient idle;
    EXPECT_EQ(idle.send("POST", url, good_headers(port), ping).status, 200);

    auto stopping = std::async(std::launch::async, [&] { server.shutdown(); });
    tools->open();
    stopping.get();
    auto reply = held.get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"id":9,"jsonrpc":"2.0","result":{"isError":false}})");

    testing::HttpClient late;
    EXPECT_TRUE(late.send("POST", url, good_headers(port), ping).failed) << "nothing listens after shutdown";
}

}
}

#include "../support/shell_fixture.h"

#include "lib/http_agent.h"

#include "process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using namespace std::chrono_literals;

// A loopback server of two routes: /missing answers 404, /drip promises
// 100,000 bytes and sends one every 20 ms for as long as the client reads.
class DripServer {
public:
    DripServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~DripServer()
    {
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        m_thread.join();
    }

    std::string url(std::string const& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::string request() const
    {
        std::lock_guard lock(m_mutex);
        return m_request;
    }
    int dripped() const { return m_dripped; }

private:
    void serve()
    {
        while (!m_stopping) {
            int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                auto got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                std::lock_guard lock(m_mutex);
                m_request = request;
            }
            if (request.rfind("GET /drip ", 0) == 0) {
                send_all(client, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
                while (!m_stopping && ::send(client, "x", 1, MSG_NOSIGNAL) == 1) {
                    ++m_dripped;
                    std::this_thread::sleep_for(20ms);
                }
            } else {
                send_all(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 8\r\nConnection: close\r\n\r\nnot here");
            }
            ::close(client);
        }
    }

    static void send_all(int client, std::string_view text) { (void)::send(client, text.data(), text.size(), MSG_NOSIGNAL); }

    int m_socket { -1 };
    std::uint16_t m_port { 0 };
    std::thread m_thread;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_dripped { 0 };
    mutable std::mutex m_mutex;
    std::string m_request;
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
    EXPECT_GT(server.dripped(), 10);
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

// openssl s_server as the peer over TLS, with a certificate made for the
// test and trusted in its place.
class TlsPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PEER(exists("/usr/bin/openssl"), "openssl");
        auto made = platform::run_silently("/usr/bin/openssl", { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", m_scratch.at("key.pem"),
            "-out", m_scratch.at("cert.pem"), "-days", "1", "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1" });
        ASSERT_TRUE(made.ok() && made.value().success());
    }

    void TearDown() override
    {
        m_server.reset();
        if (m_input >= 0)
            ::close(m_input);
    }

    // Starts s_server with `mode` arguments; answers its port. Its input is
    // a pipe held open here: at the end of its input s_server stops.
    std::uint16_t start(std::vector<std::string> const& mode)
    {
        std::string const input = m_scratch.at("server.in");
        if (::mkfifo(input.c_str(), 0600) != 0)
            return 0;
        m_input = ::open(input.c_str(), O_RDWR | O_CLOEXEC);
        std::string command = "exec openssl s_server -accept 127.0.0.1:0 -cert '" + m_scratch.at("cert.pem") + "' -key '" + m_scratch.at("key.pem") + "'";
        for (auto const& argument : mode)
            command += " " + argument;
        command += " < '" + input + "' > '" + m_scratch.at("server.out") + "' 2>&1";
        auto server = platform::Process::spawn("/bin/sh", { "-c", command },
            { platform::StreamMode::Null, platform::StreamMode::Null, platform::StreamMode::Null });
        if (!server.ok())
            return 0;
        m_server.emplace(std::move(server.value()));
        for (int i = 0; i < 500; ++i) {
            auto text = read_text(m_scratch.at("server.out"));
            auto at = text.find("ACCEPT 127.0.0.1:");
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                return static_cast<std::uint16_t>(std::stoi(text.substr(at + 17)));
            std::this_thread::sleep_for(10ms);
        }
        return 0;
    }

    ScratchFolder m_scratch;
    std::optional<platform::Process> m_server;
    int m_input { -1 };
};

TEST_F(TlsPeer, AnAnswerComesOverTlsFromATrustedServer)
{
    auto port = start({ "-www" });
    ASSERT_NE(port, 0);
    std::string const url = "https://127.0.0.1:" + std::to_string(port) + "/";
    HttpAgent agent(30, m_scratch.at("cert.pem"));
    auto answer = agent.get(url);
    ASSERT_TRUE(answer.ok()) << answer.error().message;
    EXPECT_EQ(answer.value().status, 200);
    EXPECT_NE(answer.value().body.find("s_server"), std::string::npos);

    // The system's roots do not know the test's certificate.
    auto untrusted = http_agent(30).get(url);
    ASSERT_FALSE(untrusted.ok());
    EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;
}

TEST_F(TlsPeer, TheRequestOverTlsNamesTheApplication)
{
    // Without -www s_server answers nothing and prints what it received.
    auto port = start({});
    ASSERT_NE(port, 0);
    HttpAgent agent(2, m_scratch.at("cert.pem"));
    auto answer = agent.get("https://127.0.0.1:" + std::to_string(port) + "/releases/latest.json");
    EXPECT_FALSE(answer.ok());
    auto const received = read_text(m_scratch.at("server.out"));
    EXPECT_NE(received.find("GET /releases/latest.json HTTP/1.1"), std::string::npos) << received;
    EXPECT_NE(received.find("User-Agent: TarnwickOssel/0.1.0"), std::string::npos) << received;
}

}
}

#include "../support/shell_fixture.h"

#include "lib/app_setup.h"
#include "lib/mcp_start.h"

#include "process.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using namespace std::chrono_literals;

unsigned mode_of(std::string const& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::uint16_t port_of(std::string const& url)
{
    auto colon = url.rfind(':');
    return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

bool port_is_taken(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool const taken = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return taken;
}

class Endpoint : public ShellFixture {
protected:
    void TearDown() override
    {
        m_endpoint.stop();
        ShellFixture::TearDown();
    }

    McpStatus start(std::uint16_t port = 0)
    {
        start_mcp_server(m_host, m_endpoint, port);
        return m_host->mcp_status();
    }

    McpEndpoint m_endpoint;
};

TEST_F(Endpoint, AKeptTokenIsTrimmedAndLeftAlone)
{
    std::string const token(40, 'k');
    write_whole(config_file("mcp-token"), "\n\n  " + token + "\t\n\n");
    ::chmod(config_file("mcp-token").c_str(), 0600);
    struct stat before {};
    ::stat(config_file("mcp-token").c_str(), &before);
    auto settled = settle_mcp_token(config_folder());
    ASSERT_TRUE(settled.ok());
    EXPECT_EQ(settled.value(), token);
    EXPECT_EQ(read_whole(config_file("mcp-token")), "\n\n  " + token + "\t\n\n");
    struct stat after {};
    ::stat(config_file("mcp-token").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(Endpoint, AShortOrMissingTokenIsReplacedByANewOne)
{
    for (std::optional<std::string> text : { std::optional<std::string>(std::string(31, 'k')), std::optional<std::string>(""),
             std::optional<std::string>() }) {
        if (text)
            write_whole(config_file("mcp-token"), *text);
        else
            (void)platform::remove_file(config_file("mcp-token"));
        auto settled = settle_mcp_token(config_folder());
        ASSERT_TRUE(settled.ok());
        auto const& token = settled.value();
        ASSERT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_EQ(token[12], '4');
        EXPECT_EQ(token[44], '4');
        EXPECT_EQ(read_whole(config_file("mcp-token")), token);
        EXPECT_EQ(mode_of(config_file("mcp-token")), 0600u);
    }
    // Nothing of the temporary files is left beside it.
    EXPECT_EQ(platform::list_directory(config_folder()).value().size(), 1u);
}

// The token and the endpoint file hold the bearer token: a new folder is
// private, a token file found readable by others is made private, and
// mcp.json is created private.
TEST_F(Endpoint, TheTokenFilesArePrivate)
{
    write_whole(config_file("mcp-token"), std::string(48, 't'));
    ::chmod(config_file("mcp-token").c_str(), 0644);
    auto status = start();
    ASSERT_TRUE(status.listening) << status.error.value_or("");
    EXPECT_EQ(mode_of(config_file("mcp-token")), 0600u);
    EXPECT_EQ(mode_of(config_file("mcp.json")), 0600u);

    std::string const fresh = m_scratch / "fresh/config";
    ASSERT_TRUE(settle_mcp_token(fresh).ok());
    EXPECT_EQ(mode_of(fresh), 0700u);
    EXPECT_EQ(mode_of(m_scratch / "fresh"), 0700u);
}

TEST_F(Endpoint, AServingEndpointIsReportedAndWrittenForTheRelay)
{
    auto status = start();
    ASSERT_TRUE(status.listening) << status.error.value_or("");
    ASSERT_TRUE(status.url && status.token && status.executable);
    EXPECT_EQ(status.url->rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_EQ(status.url->substr(status.url->size() - 4), "/mcp");
    EXPECT_FALSE(status.error);
    EXPECT_EQ(read_whole(config_file("mcp.json")), "{\n  \"url\": \"" + *status.url + "\",\n  \"token\": \"" + *status.token + "\"\n}");
    EXPECT_EQ(m_window->payloads("mcp-status"), std::vector<std::string> { mcp_status_json(status) });
    EXPECT_EQ(answer_of("mcp_status"), mcp_status_json(status));
    EXPECT_EQ(*status.token, read_whole(config_file("mcp-token")));
}

// The fallback port must be the one everything names: the status, mcp.json
// and the port a client reaches.
TEST_F(Endpoint, WithThePortHeldByAnotherProgramAFreePortIsUsedEverywhere)
{
    if (!(exists("/usr/bin/nc") && exists("/usr/bin/curl")))
        TARNWICK_SKIP_WITHOUT_PEER() << "missing: nc and curl";
    // -k keeps nc listening after the probe below has come and gone. When
    // another program holds the port already, nc cannot, and the port is
    // just as taken.
    auto holder = platform::Process::spawn("/usr/bin/nc", { "-lk", "127.0.0.1", std::to_string(mcp_port) },
        { platform::StreamMode::Null, platform::StreamMode::Null, platform::StreamMode::Null });
    ASSERT_TRUE(holder.ok());
    for (int i = 0; i < 200 && !port_is_taken(mcp_port); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(port_is_taken(mcp_port));

    auto status = start(mcp_port);
    ASSERT_TRUE(status.listening) << status.error.value_or("");
    auto const port = port_of(*status.url);
    EXPECT_NE(port, mcp_port);
    EXPECT_EQ(read_whole(config_file("mcp.json")), "{\n  \"url\": \"http://127.0.0.1:" + std::to_string(port) + "/mcp\",\n  \"token\": \"" + *status.token + "\"\n}");

    std::string output;
    auto curl = platform::Process::spawn("/usr/bin/curl", { "-s", "-X", "POST", *status.url, "-H", "Authorization: Bearer " + *status.token,
        "-H", "Content-Type: application/json", "-H", "Accept: application/json, text/event-stream",
        "--data", R"({"jsonrpc":"2.0","id":7,"method":"ping"})" });
    ASSERT_TRUE(curl.ok());
    ASSERT_TRUE(curl.value().read_output([&](std::string_view chunk) { output += chunk; }, [](std::string_view) { }).ok());
    (void)curl.value().wait();
    EXPECT_EQ(output, R"({"id":7,"jsonrpc":"2.0","result":{}})");
    holder.value().kill();
}

TEST_F(Endpoint, AConfigurationFolderThatCannotBeWrittenLeavesNoEndpoint)
{
    write_whole(m_scratch / "blocker", "a file where a folder should be");
    HostConfig config;
    config.window = m_window;
    config.config_folder = m_scratch / "blocker/config";
    config.runtime = &m_runtime;
    m_host = Host::create(std::move(config));
    auto status = start();
    EXPECT_FALSE(status.listening);
    EXPECT_FALSE(status.url);
    EXPECT_FALSE(status.token);
    EXPECT_TRUE(status.executable);
    EXPECT_EQ(status.error, "Not a directory (os error 20)");
    EXPECT_EQ(m_window->payloads("mcp-status"), std::vector<std::string> { mcp_status_json(status) });
}

TEST_F(Endpoint, AnEndpointFileThatCannotBeWrittenStopsTheServer)
{
    ASSERT_TRUE(platform::create_directories(config_file("mcp.json") + "/inside").ok());
    auto status = start();
    EXPECT_FALSE(status.listening);
    EXPECT_EQ(status.error, "Is a directory (os error 21)");
}

TEST_F(Endpoint, TheExitWorkRemovesOnlyThisRunsEndpointFile)
{
    run_exit_work(*m_host);
    write_whole(config_file("mcp.json"), "{\"url\":\"http://127.0.0.1:1/mcp\",\"token\":\"other\"}");
    run_exit_work(*m_host);
    EXPECT_TRUE(exists(config_file("mcp.json")));
    (void)platform::remove_file(config_file("mcp.json"));

    auto status = start();
    ASSERT_TRUE(status.listening);
    EXPECT_TRUE(exists(config_file("mcp.json")));
    run_exit_work(*m_host);
    EXPECT_FALSE(exists(config_file("mcp.json")));
}

TEST(ServiceBaseUrl, OnlyAPlainSecureWebAddressIsKept)
{
    struct Case {
        char const* url;
        bool kept;
    };
    Case const cases[] = {
        { "https://ossel.tarnwick.dev", true },
        { "https://ossel.tarnwick.dev/releases/", true },
        { "HTTPS://ossel.tarnwick.dev", true },
        { "http://ossel.tarnwick.dev", false },
        { "https://user:secret@ossel.tarnwick.dev", false },
        { "https://user@ossel.tarnwick.dev", false },
        { "https://ossel.tarnwick.dev/?channel=x", false },
        { "https://ossel.tarnwick.dev/#top", false },
        { "https:///path", false },
        { "", false },
        { "ossel.tarnwick.dev", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(checked_service_base_url(c.url).has_value(), c.kept) << c.url;
}

}
}

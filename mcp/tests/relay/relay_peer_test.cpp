#include "relay/relay.h"
#include "server/mcp_server.h"

#include "test_support/child_process.h"
#include "test_support/peers.h"
#include "test_support/stub_bridge.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick::mcp {
namespace {

constexpr std::string_view token = "00112233445566778899aabbccddeeff";
constexpr std::string_view not_running = R"({"error":{"code":-32000,"message":"Tarnwick Ossel is not running. Open the app (and a project folder in it), then try again."},"id":7,"jsonrpc":"2.0"})";

McpServer start_server()
{
    auto server = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), nullptr, 0 });
    if (!server.ok())
        throw std::runtime_error(server.error().message);
    return std::move(server.value());
}

std::string endpoint_json(std::string const& url, std::string_view with_token)
{
    return R"({"url":")" + url + R"(","token":")" + std::string(with_token) + R"("})";
}

std::string print(std::optional<json::Value> const& value)
{
    return value ? json::write(value->canonical()) : std::string("<nothing>");
}

TEST(RelayToEndpoint, ThroughRealHttp)
{
    auto server = start_server();
    testing::TempFolder config;
    config.make_file("mcp.json", endpoint_json(server.url(), token));
    auto poster = make_http_poster();
    ASSERT_TRUE(poster.ok());
    auto& http = *poster.value();

    EXPECT_EQ(print(relay_line(R"({"jsonrpc":"2.0","id":7,"method":"ping"})", config.path(), http)), R"({"id":7,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(print(relay_line(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", config.path(), http)), "<nothing>");

    std::string const big = R"({"id":7,"method":"ping","params":")" + std::string(3'000'000, 'x') + "\"}";
    EXPECT_EQ(print(relay_line(big, config.path(), http)),
        R"({"error":{"code":-32000,"message":"Tarnwick Ossel answered 413 Payload Too Large without JSON"},"id":7,"jsonrpc":"2.0"})");

    config.make_file("mcp.json", endpoint_json(server.url(), "wrong-token-wrong-token-wrong-tok"));
    EXPECT_EQ(print(relay_line(R"({"id":7,"method":"ping"})", config.path(), http)),
        R"({"error":{"code":-32000,"message":"missing or wrong bearer token; copy the connection settings from Tarnwick Ossel"},"id":7,"jsonrpc":"2.0"})");

    // A token that would smuggle a header in is never sent.
    config.make_file("mcp.json", endpoint_json(server.url(), "x\\r\\nHost: evil.example"));
    EXPECT_EQ(print(relay_line(R"({"id":7,"method":"ping"})", config.path(), http)), not_running);

    // The app went away but left its endpoint file behind.
    config.make_file("mcp.json", endpoint_json(server.url(), token));
    server.shutdown();
    EXPECT_EQ(print(relay_line(R"({"id":7,"method":"ping"})", config.path(), http)), not_running);
}

std::string relay_program()
{
    return std::string(TARNWICK_BINARY_DIR) + "/bin/tarnwick-ossel";
}

TEST(RelayProgram, StandardInputToStandardOutput)
{
    if (!std::filesystem::exists(relay_program()))
        TARNWICK_SKIP_WITHOUT_PEER() << relay_program() << " is not built";
    auto server = start_server();
    testing::TempFolder running;
    running.make_file("mcp.json", endpoint_json(server.url(), token));
    testing::TempFolder closed;

    struct Case {
        std::string_view name;
        std::filesystem::path const* config;
        std::string input;
        int exit_code;
        std::string out;
        std::string err;
    };
    Case const cases[] = {
        { "input closed at once", &closed.path(), "", 0, "", "" },
        { "blank lines while closed", &closed.path(), "\n   \n\t\n", 0, "", "" },
        { "not JSON while closed", &closed.path(), "not json\n", 0,
            R"({"error":{"code":-32700,"message":"the line is not JSON"},"id":null,"jsonrpc":"2.0"})"
            "\n",
            "" },
        { "ping while closed", &closed.path(), "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}\n", 0, std::string(not_running) + "\n", "" },
        { "notification and batch while closed", &closed.path(), "{\"method\":\"x\"}\n[{\"id\":1,\"method\":\"ping\"}]\n", 0, "", "" },
        { "ping while running", &running.path(), "{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}\r\n{\"id\":8,\"method\":\"ping\"}", 0,
            "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":8,\"jsonrpc\":\"2.0\",\"result\":{}}\n", "" },
        { "invalid UTF-8", &closed.path(), "\xc3\x28\n", 1, "", "tarnwick-ossel mcp: stream did not contain valid UTF-8\n" },
    };
    for (auto const& c : cases) {
        auto result = testing::run_child({ relay_program(), "mcp" }, { "TARNWICK_OSSEL_CONFIG_DIR=" + c.config->string() }, c.input);
        EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
        EXPECT_EQ(result.out, c.out) << c.name;
        EXPECT_EQ(result.err, c.err) << c.name;
    }
}

}
}

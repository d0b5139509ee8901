#include "server/mcp_server.h"
#include "tools/catalog.h"

#include "test_support/child_process.h"
#include "test_support/peers.h"
#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick::mcp {
namespace {

// The official MCP TypeScript SDK (and headless Chromium) as real peers of
// the endpoint and the relay. The node scripts live beside their
// package-lock.json in sdk_peer/.

constexpr std::string_view token = "5f2b8c0e9d7a41e6b3c2a1f0e9d8c7b65f2b8c0e9d7a41e6b3c2a1f0e9d8c7b6";
constexpr std::string_view not_running = "Tarnwick Ossel is not running. Open the app (and a project folder in it), then try again.";

std::filesystem::path peer_folder()
{
    return std::filesystem::path(TARNWICK_SOURCE_DIR) / "mcp" / "tests" / "sdk_peer";
}

std::string relay_program()
{
    return std::string(TARNWICK_BINARY_DIR) + "/bin/tarnwick-ossel";
}

class SdkPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(peer_folder() / "node_modules" / "@modelcontextprotocol" / "sdk"))
            TARNWICK_SKIP_WITHOUT_PEER() << "run npm ci in " << peer_folder();
        auto server = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), m_tools, 0 });
        ASSERT_TRUE(server.ok()) << server.error().message;
        m_server.emplace(std::move(server.value()));
    }

    // Runs a script with node and answers its one-line JSON report.
    json::Value run_script(std::string_view script, std::vector<std::string> env)
    {
        auto const path = (peer_folder() / script).string();
        auto result = testing::run_child({ "/usr/bin/env", "node", path }, env, "");
        EXPECT_EQ(result.exit_code, 0) << result.err;
        auto report = json::parse(result.out);
        EXPECT_TRUE(report.ok()) << "stdout: " << result.out << "\nstderr: " << result.err;
        return report.ok() ? report.value().canonical() : json::Value();
    }

    std::shared_ptr<testing::ScriptedCatalog> m_tools = std::make_shared<testing::ScriptedCatalog>();
    std::optional<McpServer> m_server;
};

std::string text_of(json::Value const& report, std::string_view key)
{
    auto const* value = report.find(key);
    return value ? json::write(*value) : std::string("<absent>");
}

TEST_F(SdkPeer, StreamableHttpClient)
{
    auto report = run_script("http_client.mjs", { "MCP_URL=" + m_server->url(), "MCP_TOKEN=" + std::string(token) });
    ASSERT_EQ(report.find("error"), nullptr) << text_of(report, "error");
    EXPECT_EQ(text_of(report, "server"), R"({"name":"tarnwick-ossel","title":"Tarnwick Ossel","version":"0.1.0"})");
    EXPECT_EQ(text_of(report, "capabilities"), R"({"tools":{"listChanged":false}})");
    EXPECT_EQ(text_of(report, "instructionsEnd"), R"("reconnect afterwards.")");
    EXPECT_EQ(text_of(report, "ping"), "{}");
    EXPECT_EQ(text_of(report, "tools"), R"([{"annotations":{},"description":"Gives back its arguments.","inputSchema":{"type":"object"},"name":"echo","title":"Echo"}])");
    EXPECT_EQ(text_of(report, "call"), R"({"content":[{"text":"there is no tool called \"nope\"","type":"text"}],"isError":true})");
}

TEST_F(SdkPeer, StreamableHttpClientWithWrongToken)
{
    auto report = run_script("http_client.mjs", { "MCP_URL=" + m_server->url(), "MCP_TOKEN=not-the-token" });
    auto const error = text_of(report, "error");
    EXPECT_NE(error.find("missing or wrong bearer token"), std::string::npos) << error;
}

TEST_F(SdkPeer, StdioClientThroughTheRelay)
{
    if (!std::filesystem::exists(relay_program()))
        TARNWICK_SKIP_WITHOUT_PEER() << relay_program() << " is not built";
    testing::TempFolder config;
    config.make_file("mcp.json", R"({"url":")" + m_server->url() + R"(","token":")" + std::string(token) + R"("})");

    // An endpoint that was there and is gone: its port no longer listens.
    std::string dead_url;
    {
        auto gone = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), nullptr, 0 });
        ASSERT_TRUE(gone.ok());
        dead_url = gone.value().url();
    }

    auto report = run_script("stdio_client.mjs",
        { "RELAY_PROGRAM=" + relay_program(), "CONFIG_DIR=" + config.path().string(), "DEAD_URL=" + dead_url });
    ASSERT_EQ(report.find("error"), nullptr) << text_of(report, "error");
    EXPECT_EQ(text_of(report, "server"), R"({"name":"tarnwick-ossel","title":"Tarnwick Ossel","version":"0.1.0"})");
    EXPECT_EQ(text_of(report, "ping"), "{}");
    EXPECT_EQ(text_of(report, "tools"), R"([{"annotations":{},"description":"Gives back its arguments.","inputSchema":{"type":"object"},"name":"echo","title":"Echo"}])");
    for (auto key : { "goneError", "removedError" }) {
        auto const* error = report.find(key);
        ASSERT_TRUE(error && error->is_object()) << key << ": " << text_of(report, key);
        EXPECT_EQ(json::write(*error->find("code")), "-32000") << key;
        EXPECT_NE(error->find("message")->as_string().find(not_running), std::string::npos) << key << ": " << text_of(report, key);
    }
}

// Errors the endpoint answers without a matching id (a refusal before the
// request is read, a tool that breaks off) used to leave the client waiting
// until its time-out; through the relay they come back with the line's id.
TEST_F(SdkPeer, FailuresThroughTheRelayArriveAsErrors)
{
    if (!std::filesystem::exists(relay_program()))
        TARNWICK_SKIP_WITHOUT_PEER() << relay_program() << " is not built";
    testing::TempFolder config;
    config.make_file("mcp.json", R"({"url":")" + m_server->url() + R"(","token":")" + std::string(token) + R"("})");
    auto report = run_script("relay_errors.mjs", { "RELAY_PROGRAM=" + relay_program(), "CONFIG_DIR=" + config.path().string() });
    ASSERT_EQ(report.find("error"), nullptr) << text_of(report, "error");
    EXPECT_EQ(text_of(report, "throwing"), R"({"code":-32000,"message":"MCP error -32000: the tool failed unexpectedly"})");
    EXPECT_EQ(text_of(report, "staleToken"),
        R"({"code":-32000,"message":"MCP error -32000: missing or wrong bearer token; copy the connection settings from Tarnwick Ossel"})");
}

// The whole catalogue as the official client parses it, and every input
// schema compiled by a real JSON Schema validator in strict mode.
TEST(SdkCatalogue, ClientParsesAllToolsAndEverySchemaCompiles)
{
    if (!std::filesystem::exists(peer_folder() / "node_modules" / "ajv"))
        TARNWICK_SKIP_WITHOUT_PEER() << "run npm ci in " << peer_folder();
    auto server = run_mcp_server({ std::string(token), std::make_shared<testing::StubBridge>(), agent_tools(), 0 });
    ASSERT_TRUE(server.ok()) << server.error().message;
    auto const script = (peer_folder() / "tools_list.mjs").string();
    auto result = testing::run_child({ "/usr/bin/env", "node", script }, { "MCP_URL=" + server.value().url(), "MCP_TOKEN=" + std::string(token) }, "");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto report = json::parse(result.out);
    ASSERT_TRUE(report.ok()) << result.out << result.err;
    auto const& value = report.value();
    ASSERT_EQ(value.find("error"), nullptr) << json::write(*value.find("error"));
    EXPECT_EQ(json::write(*value.find("count")), std::to_string(tool_table().size()));
    EXPECT_EQ(json::write(*value.find("schemaErrors")), "[]");
    std::string names;
    for (auto const* entry : tool_table())
        names += (names.empty() ? "" : ",") + std::string("\"") + std::string(entry->name) + "\"";
    EXPECT_EQ(json::write(*value.find("names")), "[" + names + "]");
}

TEST_F(SdkPeer, WebPageOnAnotherLoopbackPortGetsNothing)
{
    std::string const chromium = "/usr/bin/chromium";
    if (!std::filesystem::exists(chromium))
        TARNWICK_SKIP_WITHOUT_PEER() << "chromium is not installed";
    testing::TempFolder profile;
    auto report = run_script("browser_probe.mjs",
        { "MCP_URL=" + m_server->url(), "MCP_TOKEN=" + std::string(token), "CHROMIUM=" + chromium, "PROFILE_DIR=" + profile.path().string() });
    ASSERT_EQ(report.find("error"), nullptr) << text_of(report, "error");
    auto const* results = report.find("results");
    ASSERT_TRUE(results && results->is_object()) << json::write(report);

    // A CORS read is refused outright; a no-cors one is opaque and empty.
    for (auto key : { "withToken", "simple" })
        EXPECT_NE(results->find(key)->find("error"), nullptr) << key << ": " << json::write(*results->find(key));
    for (auto key : { "noCors", "noCorsWithToken" }) {
        EXPECT_EQ(json::write(*results->find(key)), R"({"status":0,"text":"","type":"opaque"})") << key;
    }
    EXPECT_EQ(m_tools->calls(), 0) << "no tool may run for a web page";
}

}
}

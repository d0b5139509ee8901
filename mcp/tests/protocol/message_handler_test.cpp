#include "protocol/message_handler.h"

#include "protocol/instructions.h"

#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::mcp {
namespace {

struct Case {
    std::string_view name;
    std::string_view message;
    // The reply as compact JSON, or empty for "no reply".
    std::string_view reply;
};

std::optional<std::string> reply_text(std::string_view message, testing::ScriptedCatalog const& tools)
{
    auto parsed = json::parse_canonical(message);
    EXPECT_TRUE(parsed.ok()) << message;
    if (!parsed.ok())
        return std::nullopt;
    testing::StubBridge bridge;
    return handle_message_text(parsed.value(), bridge, tools);
}

// The reply read back, for the cases that look into it.
std::optional<json::Value> reply_value(json::Value const& message, testing::ScriptedCatalog const& tools)
{
    testing::StubBridge bridge;
    auto reply = handle_message_text(message, bridge, tools);
    if (!reply)
        return std::nullopt;
    return json::parse(*reply).value();
}

TEST(HandleMessage, ClassifiesAndAnswers)
{
    Case const cases[] = {
        { "ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", R"({"id":1,"jsonrpc":"2.0","result":{}})" },
        { "null id is present", R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})" },
        { "text id", R"({"id":"a-7","method":"ping"})", R"({"id":"a-7","jsonrpc":"2.0","result":{}})" },
        { "array id", R"({"id":[1,"x"],"method":"ping"})", R"({"id":[1,"x"],"jsonrpc":"2.0","result":{}})" },
        { "object id in key order", R"({"id":{"b":1,"a":2},"method":"ping"})", R"({"id":{"a":2,"b":1},"jsonrpc":"2.0","result":{}})" },
        { "no jsonrpc member", R"({"id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})" },
        { "other jsonrpc value", R"({"jsonrpc":"1.0","id":2,"method":"ping"})", R"({"id":2,"jsonrpc":"2.0","result":{}})" },
        { "notification runs nothing", R"({"method":"tools/call","params":{"name":"echo"}})", "" },
        { "unknown notification", R"({"method":"nope"})", "" },
        { "only an id", R"({"id":3})", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":3,"jsonrpc":"2.0"})" },
        { "client result", R"({"id":3,"result":{}})", "" },
        { "client error", R"({"id":3,"error":{"code":1,"message":"x"}})", "" },
        { "numeric method", R"({"id":1,"method":5})", R"({"error":{"code":-32600,"message":"not a JSON-RPC request"},"id":1,"jsonrpc":"2.0"})" },
        { "numeric method without id", R"({"method":5})", "" },
        { "empty object", "{}", "" },
        { "text", R"("ping")", "" },
        { "number", "5", "" },
        { "null", "null", "" },
        { "array", R"([{"id":1,"method":"ping"}])", "" },
        { "letter case counts", R"({"id":4,"method":"Ping"})", R"({"error":{"code":-32601,"message":"method not found: Ping"},"id":4,"jsonrpc":"2.0"})" },
        { "initialized sent as request", R"({"id":5,"method":"notifications/initialized"})",
            R"({"error":{"code":-32601,"message":"method not found: notifications/initialized"},"id":5,"jsonrpc":"2.0"})" },
        { "tools/list", R"({"id":6,"method":"tools/list"})", R"({"id":6,"jsonrpc":"2.0","result":{"tools":[{"annotations":{},"description":"Gives back its arguments.",)"
                                                     R"("inputSchema":{"type":"object"},"name":"echo","title":"Echo"}]}})" },
        { "tools/call with arguments", R"({"id":7,"method":"tools/call","params":{"name":"echo","arguments":{"z":1,"a":[]}}})",
            R"({"id":7,"jsonrpc":"2.0","result":{"arguments":{"a":[],"z":1},"isError":false}})" },
        { "tools/call array arguments", R"({"id":8,"method":"tools/call","params":{"name":"echo","arguments":[1]}})",
            R"({"id":8,"jsonrpc":"2.0","result":{"arguments":{},"isError":false}})" },
        { "tools/call null arguments", R"({"id":8,"method":"tools/call","params":{"name":"echo","arguments":null}})",
            R"({"id":8,"jsonrpc":"2.0","result":{"arguments":{},"isError":false}})" },
        { "tools/call without arguments", R"({"id":8,"method":"tools/call","params":{"name":"echo"}})",
            R"({"id":8,"jsonrpc":"2.0","result":{"arguments":{},"isError":false}})" },
        { "tools/call unknown tool is a result", R"({"id":9,"method":"tools/call","params":{"name":"nope"}})",
            R"({"id":9,"jsonrpc":"2.0","result":{"content":[{"text":"there is no tool called \"nope\"","type":"text"}],"isError":true}})" },
        { "tools/call text params", R"({"id":10,"method":"tools/call","params":"echo"})",
            R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":10,"jsonrpc":"2.0"})" },
        { "tools/call numeric name", R"({"id":10,"method":"tools/call","params":{"name":5}})",
            R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":10,"jsonrpc":"2.0"})" },
        { "tools/call no params", R"({"id":10,"method":"tools/call"})",
            R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":10,"jsonrpc":"2.0"})" },
    };
    testing::ScriptedCatalog const tools;
    for (auto const& c : cases) {
        auto const got = reply_text(c.message, tools);
        if (c.reply.empty())
            EXPECT_FALSE(got.has_value()) << c.name << ": " << got.value_or("");
        else
            EXPECT_EQ(got.value_or("<no reply>"), c.reply) << c.name;
    }
}

TEST(HandleMessage, NotificationsNeverReachTheTools)
{
    testing::ScriptedCatalog const tools;
    (void)reply_text(R"({"method":"tools/call","params":{"name":"echo"}})", tools);
    (void)reply_text(R"({"method":"tools/call","params":{"name":"explode"}})", tools);
    EXPECT_EQ(tools.calls(), 0);
}

TEST(HandleMessage, EscapingToolFailurePropagates)
{
    testing::ScriptedCatalog const tools;
    testing::StubBridge bridge;
    auto message = json::parse(R"({"id":1,"method":"tools/call","params":{"name":"explode"}})");
    ASSERT_TRUE(message.ok());
    EXPECT_ANY_THROW((void)handle_message_text(message.value(), bridge, tools));
}

TEST(HandleMessage, InitializeNegotiatesTheVersion)
{
    struct VersionCase {
        std::string_view name;
        std::string_view params;
        std::string_view version;
    };
    VersionCase const cases[] = {
        { "newest", R"({"protocolVersion":"2025-06-18"})", "2025-06-18" },
        { "middle", R"({"protocolVersion":"2025-03-26"})", "2025-03-26" },
        { "oldest", R"({"protocolVersion":"2024-11-05"})", "2024-11-05" },
        { "other date", R"({"protocolVersion":"2099-01-01"})", "2025-06-18" },
        { "number", R"({"protocolVersion":20250326})", "2025-06-18" },
        { "params not an object", R"("2025-03-26")", "2025-06-18" },
        { "no member", R"({"capabilities":{}})", "2025-06-18" },
    };
    testing::ScriptedCatalog const tools;
    for (auto const& c : cases) {
        auto message = json::parse_canonical(std::string(R"({"id":1,"method":"initialize","params":)") + std::string(c.params) + "}");
        ASSERT_TRUE(message.ok()) << c.name;
        auto reply = reply_value(message.value(), tools);
        ASSERT_TRUE(reply.has_value()) << c.name;
        auto const* result = reply->find("result");
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(result->find("protocolVersion")->as_string(), c.version) << c.name;
        EXPECT_EQ(result->find("instructions")->as_string(), agent_instructions()) << c.name;
    }

    auto bare = json::parse(R"({"id":1,"method":"initialize"})");
    ASSERT_TRUE(bare.ok());
    auto reply = reply_value(bare.value(), tools);
    ASSERT_TRUE(reply.has_value());
    auto result = *reply->find("result");
    result.find("instructions")->as_string() = "…";
    EXPECT_EQ(json::write(result),
        R"({"capabilities":{"tools":{"listChanged":false}},"instructions":"…","protocolVersion":"2025-06-18",)"
        R"("serverInfo":{"name":"tarnwick-ossel","title":"Tarnwick Ossel","version":"0.1.0"}})");
}

TEST(AgentInstructions, ElevenParagraphsWithoutClosingLineFeed)
{
    std::string_view const text = agent_instructions();
    EXPECT_TRUE(text.starts_with("Tarnwick Ossel is a desktop app where the user follows their video projects as you make them."));
    EXPECT_TRUE(text.ends_with("reconnect afterwards."));

    int paragraphs = 1;
    for (std::size_t at = text.find("\n\n"); at != std::string_view::npos; at = text.find("\n\n", at + 2)) {
        ++paragraphs;
        EXPECT_NE(text[at + 2], '\n') << "more than one empty line at " << at;
    }
    EXPECT_EQ(paragraphs, 11);
    // Line breaks only between paragraphs.
    std::size_t breaks = 0;
    for (char c : text)
        breaks += c == '\n';
    EXPECT_EQ(breaks, 20u);

    // ASCII apart from the four arrows of the typical flow.
    std::size_t arrows = 0;
    for (std::size_t at = text.find("\u2192"); at != std::string_view::npos; at = text.find("\u2192", at + 1))
        ++arrows;
    EXPECT_EQ(arrows, 4u);
    std::size_t non_ascii = 0;
    for (unsigned char c : text)
        non_ascii += c >= 0x80;
    EXPECT_EQ(non_ascii, 4u * 3u);
    EXPECT_GT(text.size(), 8000u);
    EXPECT_LT(text.size(), 10000u);
}

}
}

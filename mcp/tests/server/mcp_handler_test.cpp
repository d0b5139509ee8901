#include "server/mcp_handler.h"
#include "server/mcp_server.h"

#include "test_support/scripted_catalog.h"
#include "test_support/stub_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::mcp {
namespace {

constexpr std::string_view token = "0123456789abcdef0123456789abcdef";

class HandlerTest : public ::testing::Test {
protected:
    HandlerTest()
    {
        m_state.token = token;
        m_state.bridge = std::make_shared<testing::StubBridge>();
        m_state.tools = m_tools;
        m_state.port = 40000;
    }

    HttpRequest request(std::string method, std::string target, std::string body = {}) const
    {
        HttpRequest r;
        r.method = std::move(method);
        r.target = std::move(target);
        r.headers = { { "Host", "127.0.0.1:40000" }, { "Authorization", "Bearer " + std::string(token) } };
        r.body = std::move(body);
        return r;
    }

    std::shared_ptr<testing::ScriptedCatalog> m_tools = std::make_shared<testing::ScriptedCatalog>();
    ServerState m_state;
};

TEST_F(HandlerTest, Posts)
{
    struct Case {
        std::string_view name;
        std::string body;
        unsigned status;
        std::string_view answer;
    };
    Case const cases[] = {
        { "ping", R"({"jsonrpc":"2.0","id":1,"method":"ping"})", 200, R"({"id":1,"jsonrpc":"2.0","result":{}})" },
        { "empty body", "", 400, R"({"error":{"code":-32700,"message":"the body is not JSON"},"id":null,"jsonrpc":"2.0"})" },
        { "not JSON", "{", 400, R"({"error":{"code":-32700,"message":"the body is not JSON"},"id":null,"jsonrpc":"2.0"})" },
        { "trailing text", R"({"id":1,"method":"ping"} x)", 400, R"({"error":{"code":-32700,"message":"the body is not JSON"},"id":null,"jsonrpc":"2.0"})" },
        { "white space around", " \n{\"id\":1,\"method\":\"ping\"}\r\n ", 200, R"({"id":1,"jsonrpc":"2.0","result":{}})" },
        { "notification", R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, "" },
        { "empty batch", "[]", 202, "" },
        { "batch of notifications", R"([{"method":"a"},{"method":"b"}])", 202, "" },
        { "batch keeps order", R"([{"id":1,"method":"ping"},{"method":"n"},{"id":2,"method":"ping"}])", 200,
            R"([{"id":1,"jsonrpc":"2.0","result":{}},{"id":2,"jsonrpc":"2.0","result":{}}])" },
        { "batch of non-messages", R"([[],"x",3,{}])", 202, "" },
        { "repeated key: the last counts", R"({"id":1,"id":2,"method":"ping"})", 200, R"({"id":2,"jsonrpc":"2.0","result":{}})" },
        { "escaping tool failure answers the request's id", R"({"id":1,"method":"tools/call","params":{"name":"explode"}})", 500,
            R"({"error":{"code":-32000,"message":"the tool failed unexpectedly"},"id":1,"jsonrpc":"2.0"})" },
        { "escaping tool failure with a text id", R"({"id":"call-9","method":"tools/call","params":{"name":"explode"}})", 500,
            R"({"error":{"code":-32000,"message":"the tool failed unexpectedly"},"id":"call-9","jsonrpc":"2.0"})" },
        { "escaping failure loses the batch", R"([{"id":1,"method":"ping"},{"id":2,"method":"tools/call","params":{"name":"explode"}}])", 500,
            R"({"error":{"code":-32000,"message":"the tool failed unexpectedly"},"id":null,"jsonrpc":"2.0"})" },
    };
    for (auto const& c : cases) {
        auto const response = handle_request(m_state, request("POST", "/mcp", c.body));
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.body, c.answer) << c.name;
        if (c.answer.empty()) {
            EXPECT_TRUE(response.headers.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(response.headers.size(), 1u) << c.name;
        EXPECT_EQ(response.headers[0].name, "content-type") << c.name;
        EXPECT_EQ(response.headers[0].value, "application/json") << c.name;
    }
    // After an escaped failure the next request is served as usual.
    EXPECT_EQ(handle_request(m_state, request("POST", "/mcp", R"({"id":3,"method":"ping"})")).status, 200u);
}

TEST_F(HandlerTest, RoutesAndMethods)
{
    struct Case {
        std::string_view name;
        std::string method;
        std::string target;
        bool good_headers;
        unsigned status;
        bool json_body;
    };
    Case const cases[] = {
        { "GET", "GET", "/mcp", true, 405, false },
        { "DELETE", "DELETE", "/mcp", true, 405, false },
        { "HEAD", "HEAD", "/mcp", true, 405, false },
        { "GET with bad token", "GET", "/mcp", false, 401, true },
        { "DELETE with bad token", "DELETE", "/mcp", false, 401, true },
        { "PUT runs no check", "PUT", "/mcp", false, 405, false },
        { "OPTIONS runs no check", "OPTIONS", "/mcp", false, 405, false },
        { "other path", "GET", "/", false, 404, false },
        { "other path POST", "POST", "/mcp/x", true, 404, false },
        { "query is not the path", "POST", "/mcp?x=1", true, 400, true },
    };
    for (auto const& c : cases) {
        auto r = request(c.method, c.target);
        if (!c.good_headers)
            r.headers.pop_back();
        auto const response = handle_request(m_state, r);
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(!response.body.empty(), c.json_body) << c.name;
    }
    auto const options = handle_request(m_state, request("OPTIONS", "/mcp"));
    ASSERT_EQ(options.headers.size(), 1u);
    EXPECT_EQ(options.headers[0].name, "allow");
}

TEST(MayRunTool, OnlyToolCallsGoToTheBlockingPool)
{
    struct Case {
        std::string_view name;
        std::string_view body;
        bool may_run;
    };
    Case const cases[] = {
        { "ping", R"({"id":1,"method":"ping"})", false },
        { "tools/list", R"({"id":1,"method":"tools/list"})", false },
        { "tools/call", R"({"id":1,"method":"tools/call","params":{"name":"x"}})", true },
        { "tools/call notification", R"({"method":"tools/call"})", true },
        { "batch with a call last", R"([{"id":1,"method":"ping"},{"id":2,"method":"tools/call"}])", true },
        { "batch without calls", R"([{"id":1,"method":"ping"},5,[]])", false },
        { "method in other case", R"({"id":1,"method":"Tools/call"})", false },
        { "not an object", R"("tools/call")", false },
    };
    for (auto const& c : cases) {
        auto body = json::parse_canonical(c.body);
        ASSERT_TRUE(body.ok()) << c.name;
        EXPECT_EQ(may_run_tool(body.value()), c.may_run) << c.name;
    }
}

TEST_F(HandlerTest, RefusedRequestsRunNothing)
{
    auto r = request("POST", "/mcp", R"({"id":1,"method":"tools/call","params":{"name":"echo"}})");
    r.headers = { { "Host", "127.0.0.1:40000" }, { "Origin", "http://evil.example" }, { "Authorization", "Bearer " + std::string(token) } };
    EXPECT_EQ(handle_request(m_state, r).status, 403u);
    r.headers = { { "Host", "127.0.0.1:40000" } };
    EXPECT_EQ(handle_request(m_state, r).status, 401u);
    EXPECT_EQ(m_tools->calls(), 0);
}


// Raw bytes as one connection sends them, through the sessions' parser.
TEST_F(HandlerTest, RequestBytes)
{
    std::string const auth = "Authorization: Bearer " + std::string(token) + "\r\n";
    std::string const ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
    std::string const head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n" + auth;
    struct Case {
        std::string_view name;
        std::string bytes;
        std::optional<unsigned> status;
    };
    Case const cases[] = {
        { "whole request", head + "Content-Length: " + std::to_string(ping.size()) + "\r\n\r\n" + ping, 200 },
        { "chunked", head + "Transfer-Encoding: chunked\r\n\r\n5\r\n{\"id\"\r\n0\r\n\r\n", 400 },
        { "body still coming", head + "Content-Length: 99\r\n\r\n{", std::nullopt },
        { "head still coming", "POST /mcp HTTP/1.1\r\nHost: 12", std::nullopt },
        { "body over the limit", head + "Content-Length: 99999999\r\n\r\n", 413 },
        { "not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 400 },
        { "rebound host", "GET /mcp HTTP/1.1\r\nHost: attacker.example:40000\r\n" + auth + "\r\n", 403 },
    };
    for (auto const& c : cases) {
        auto answer = answer_request_bytes(m_state, c.bytes);
        ASSERT_EQ(answer.has_value(), c.status.has_value()) << c.name;
        if (answer) {
            EXPECT_EQ(answer->status, *c.status) << c.name << ": " << answer->body;
        }
    }
    EXPECT_EQ(m_tools->calls(), 0);
}

}
}

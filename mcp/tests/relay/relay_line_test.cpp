#include "relay/relay.h"
#include "relay/status_text.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

// Answers with what the test queued and remembers every exchange.
class ScriptedPoster final : public HttpPoster {
public:
    struct Sent {
        std::string url, token, body;
    };

    Expected<PostAnswer, PostFailure> post(std::string const& url, std::string const& token, std::string_view body) override
    {
        sent.push_back({ url, token, std::string(body) });
        if (answers.empty())
            return PostFailure { "nothing queued" };
        auto answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    std::deque<Expected<PostAnswer, PostFailure>> answers;
    std::vector<Sent> sent;
};

constexpr std::string_view not_running = R"({"error":{"code":-32000,"message":"Tarnwick Ossel is not running. Open the app (and a project folder in it), then try again."},"id":7,"jsonrpc":"2.0"})";
constexpr std::string_view parse_error = R"({"error":{"code":-32700,"message":"the line is not JSON"},"id":null,"jsonrpc":"2.0"})";
constexpr std::string_view endpoint_json = R"({"url": "http://127.0.0.1:1/mcp", "token": "tok"})";

struct Case {
    std::string_view name;
    std::string_view line;
    bool endpoint;
    // What the poster answers; unset means the exchange fails.
    std::optional<PostAnswer> answer;
    std::string_view printed; // empty: nothing printed
    bool sent;
};

TEST(RelayLine, WhatIsPrintedForOneLine)
{
    Case const cases[] = {
        { "empty line", "", true, std::nullopt, "", false },
        { "spaces", "   \t ", true, std::nullopt, "", false },
        { "unicode white space", "\u3000\u00a0", true, std::nullopt, "", false },
        { "not JSON, app closed", "not json", false, std::nullopt, parse_error, false },
        { "not JSON, app open", "not json", true, std::nullopt, parse_error, false },
        { "request, app closed", R"({"jsonrpc":"2.0","id":7,"method":"ping"})", false, std::nullopt, not_running, false },
        { "text id kept", R"({"id":"seven","method":"ping"})", false, std::nullopt,
            R"({"error":{"code":-32000,"message":"Tarnwick Ossel is not running. Open the app (and a project folder in it), then try again."},"id":"seven","jsonrpc":"2.0"})", false },
        { "notification, app closed", R"({"method":"notifications/initialized"})", false, std::nullopt, "", false },
        { "batch, app closed", R"([{"id":1,"method":"ping"}])", false, std::nullopt, "", false },
        { "client response, app closed", R"({"id":7,"result":{}})", false, std::nullopt, "", false },
        { "exchange fails", R"({"id":7,"method":"ping"})", true, std::nullopt, not_running, true },
        { "exchange fails for a notification", R"({"method":"x"})", true, std::nullopt, "", true },
        { "202 prints nothing, even for a request", R"({"id":7,"method":"ping"})", true, PostAnswer { 202, "" }, "", true },
        { "JSON answer in key order", R"({"id":7,"method":"ping"})", true, PostAnswer { 200, "{\n  \"result\": {},\n  \"id\": 7,\n  \"jsonrpc\": \"2.0\"\n}" },
            R"({"id":7,"jsonrpc":"2.0","result":{}})", true },
        { "401 with JSON is passed on with the line's id", R"({"id":7,"method":"ping"})", true,
            PostAnswer { 401, R"({"jsonrpc":"2.0","id":null,"error":{"message":"missing or wrong bearer token; copy the connection settings from Tarnwick Ossel","code":-32000}})" },
            R"({"error":{"code":-32000,"message":"missing or wrong bearer token; copy the connection settings from Tarnwick Ossel"},"id":7,"jsonrpc":"2.0"})", true },
        { "an error with its own id keeps it", R"({"id":7,"method":"ping"})", true,
            PostAnswer { 500, R"({"jsonrpc":"2.0","id":8,"error":{"message":"x","code":-32000}})" },
            R"({"error":{"code":-32000,"message":"x"},"id":8,"jsonrpc":"2.0"})", true },
        { "an answer without id to a notification stays as it is", R"({"method":"x"})", true,
            PostAnswer { 401, R"({"jsonrpc":"2.0","id":null,"error":{"message":"x","code":-32000}})" },
            R"({"error":{"code":-32000,"message":"x"},"id":null,"jsonrpc":"2.0"})", true },
        { "413 plain text", R"({"id":7,"method":"ping"})", true, PostAnswer { 413, "length limit exceeded" },
            R"({"error":{"code":-32000,"message":"Tarnwick Ossel answered 413 Payload Too Large without JSON"},"id":7,"jsonrpc":"2.0"})", true },
        { "500 empty body", R"({"id":7,"method":"ping"})", true, PostAnswer { 500, "" },
            R"({"error":{"code":-32000,"message":"Tarnwick Ossel answered 500 Internal Server Error without JSON"},"id":7,"jsonrpc":"2.0"})", true },
        { "status without phrase", R"({"id":7,"method":"ping"})", true, PostAnswer { 299, "<html>" },
            R"({"error":{"code":-32000,"message":"Tarnwick Ossel answered 299 <unknown status code> without JSON"},"id":7,"jsonrpc":"2.0"})", true },
        { "no JSON for a notification", R"({"method":"x"})", true, PostAnswer { 500, "oops" }, "", true },
        { "JSON answer for a batch", R"([{"id":1,"method":"ping"}])", true, PostAnswer { 200, R"([{"id":1,"jsonrpc":"2.0","result":{}}])" },
            R"([{"id":1,"jsonrpc":"2.0","result":{}}])", true },
    };
    for (auto const& c : cases) {
        testing::TempFolder config;
        if (c.endpoint)
            config.make_file("mcp.json", endpoint_json);
        ScriptedPoster poster;
        if (c.answer)
            poster.answers.push_back(*c.answer);
        auto printed = relay_line(c.line, config.path(), poster);
        EXPECT_EQ(printed ? json::write(printed->canonical()) : std::string(), c.printed) << c.name;
        ASSERT_EQ(poster.sent.size(), c.sent ? 1u : 0u) << c.name;
        if (!c.sent)
            continue;
        EXPECT_EQ(poster.sent[0].url, "http://127.0.0.1:1/mcp") << c.name;
        EXPECT_EQ(poster.sent[0].token, "tok") << c.name;
        EXPECT_EQ(poster.sent[0].body, c.line) << c.name << ": the line goes out byte for byte";
    }
}

TEST(RelayLine, UnusableEndpointFilesMeanNotRunning)
{
    struct FileCase {
        std::string_view name;
        std::string_view text;
        bool usable;
    };
    FileCase const cases[] = {
        { "object", R"({"url":"http://127.0.0.1:2/mcp","token":"t","other":1})", true },
        { "array form", R"(["http://127.0.0.1:2/mcp","t"])", true },
        { "not JSON", "{", false },
        { "missing token", R"({"url":"http://127.0.0.1:2/mcp"})", false },
        { "repeated url", R"({"url":"a","url":"b","token":"t"})", false },
        { "numeric token", R"({"url":"http://127.0.0.1:2/mcp","token":5})", false },
        { "three elements", R"(["a","b","c"])", false },
        { "trailing text", R"({"url":"a","token":"t"} x)", false },
    };
    for (auto const& c : cases) {
        testing::TempFolder config;
        config.make_file("mcp.json", c.text);
        ScriptedPoster poster;
        poster.answers.push_back(PostAnswer { 200, R"({"ok":true})" });
        auto printed = relay_line(R"({"id":7,"method":"ping"})", config.path(), poster);
        ASSERT_TRUE(printed.has_value()) << c.name;
        EXPECT_EQ(poster.sent.size(), c.usable ? 1u : 0u) << c.name;
        EXPECT_EQ(json::write(*printed) == not_running, !c.usable) << c.name;
    }
}

TEST(RelayLine, FollowsTheEndpointFileFromLineToLine)
{
    testing::TempFolder config;
    ScriptedPoster poster;
    poster.answers.push_back(PostAnswer { 202, "" });
    poster.answers.push_back(PostAnswer { 202, "" });
    config.make_file("mcp.json", R"({"url":"http://127.0.0.1:10/mcp","token":"first"})");
    (void)relay_line(R"({"method":"a"})", config.path(), poster);
    config.make_file("mcp.json", R"({"url":"http://127.0.0.1:20/mcp","token":"second"})");
    (void)relay_line(R"({"method":"b"})", config.path(), poster);
    config.remove("mcp.json");
    EXPECT_EQ(json::write(*relay_line(R"({"id":7,"method":"ping"})", config.path(), poster)), not_running);

    ASSERT_EQ(poster.sent.size(), 2u);
    EXPECT_EQ(poster.sent[0].url, "http://127.0.0.1:10/mcp");
    EXPECT_EQ(poster.sent[0].token, "first");
    EXPECT_EQ(poster.sent[1].url, "http://127.0.0.1:20/mcp");
    EXPECT_EQ(poster.sent[1].token, "second");
}

// Runs the relay over pipes: `input` on its standard input.
struct Run {
    bool ok;
    std::string error;
    std::string out;
};

Run run_over_pipes(std::string const& input, std::filesystem::path const& config, HttpPoster& poster)
{
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(in[1]);
    auto result = run_relay(in[0], out[1], config, poster);
    ::close(in[0]);
    ::close(out[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    return { result.ok(), result.ok() ? std::string() : result.error().message, printed };
}

TEST(RunRelay, LineEndings)
{
    struct LineCase {
        std::string_view name;
        std::string input;
        std::vector<std::string> sent;
    };
    LineCase const cases[] = {
        { "line feed", "{\"method\":\"a\"}\n", { R"({"method":"a"})" } },
        { "carriage return and line feed", "{\"method\":\"a\"}\r\n", { R"({"method":"a"})" } },
        { "only one carriage return goes", "{\"method\":\"a\"}\r\r\n", { "{\"method\":\"a\"}\r" } },
        { "last line without line feed", "{\"method\":\"a\"}\n{\"method\":\"b\"}", { R"({"method":"a"})", R"({"method":"b"})" } },
        { "blank lines in between", "\n  \n{\"method\":\"a\"}\n\r\n", { R"({"method":"a"})" } },
        { "inner spaces kept", " {\"method\" : \"a\"} \n", { R"( {"method" : "a"} )" } },
        { "nothing at all", "", {} },
    };
    for (auto const& c : cases) {
        testing::TempFolder config;
        config.make_file("mcp.json", endpoint_json);
        ScriptedPoster poster;
        for (std::size_t i = 0; i < c.sent.size(); ++i)
            poster.answers.push_back(PostAnswer { 202, "" });
        auto run = run_over_pipes(c.input, config.path(), poster);
        EXPECT_TRUE(run.ok) << c.name << ": " << run.error;
        EXPECT_EQ(run.out, "") << c.name;
        std::vector<std::string> sent;
        for (auto const& s : poster.sent)
            sent.push_back(s.body);
        EXPECT_EQ(sent, c.sent) << c.name;
    }
}

TEST(RunRelay, AnswersInOrderOneLineEach)
{
    testing::TempFolder config;
    config.make_file("mcp.json", endpoint_json);
    ScriptedPoster poster;
    poster.answers.push_back(PostAnswer { 200, "{\n \"id\": 1\n}\n" });
    poster.answers.push_back(PostAnswer { 202, "" });
    poster.answers.push_back(PostAnswer { 200, R"({"id":3})" });
    auto run = run_over_pipes("{\"id\":1,\"method\":\"a\"}\n{\"method\":\"b\"}\nnope\n{\"id\":3,\"method\":\"c\"}\n", config.path(), poster);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.out, "{\"id\":1}\n" + std::string(parse_error) + "\n{\"id\":3}\n");
}

TEST(RunRelay, InvalidUtf8EndsTheRelay)
{
    testing::TempFolder config;
    ScriptedPoster poster;
    auto run = run_over_pipes("{\"id\":1,\"method\":\"a\"}\n\xff\xfe\n{\"id\":2,\"method\":\"a\"}\n", config.path(), poster);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, "stream did not contain valid UTF-8");
    // The good line before it was still answered.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
}

TEST(RunRelay, LongLinesArriveWhole)
{
    testing::TempFolder config;
    config.make_file("mcp.json", endpoint_json);
    ScriptedPoster poster;
    poster.answers.push_back(PostAnswer { 202, "" });
    std::string const line = R"({"method":"a","params":")" + std::string(1'000'000, 'x') + "\"}";
    // Pipes hold less than this, so feed from a file instead.
    config.make_file("input", line + '\n');
    auto const file = config.path() / "input";
    int in = ::open(file.c_str(), O_RDONLY);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    auto result = run_relay(in, out[1], config.path(), poster);
    ::close(in);
    ::close(out[0]);
    ::close(out[1]);
    EXPECT_TRUE(result.ok());
    ASSERT_EQ(poster.sent.size(), 1u);
    EXPECT_EQ(poster.sent[0].body, line);
}

TEST(StatusText, StandardPhrases)
{
    EXPECT_EQ(status_text(500), "500 Internal Server Error");
    EXPECT_EQ(status_text(413), "413 Payload Too Large");
    EXPECT_EQ(status_text(404), "404 Not Found");
    EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

}
}

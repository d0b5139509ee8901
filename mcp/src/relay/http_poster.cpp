#include "relay/http_poster.h"

#include "http_client.h"

#include <algorithm>
#include <chrono>

namespace tarnwick::mcp {

namespace {

constexpr std::chrono::seconds exchange_timeout { 900 };

bool is_url_safe(std::string_view url)
{
    return !url.empty() && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

class ClientPoster final : public HttpPoster {
public:
    explicit ClientPoster(platform::HttpClient client)
        : m_client(std::move(client))
    {
    }

    Expected<PostAnswer, PostFailure> post(std::string const& url, std::string const& token, std::string_view body) override
    {
        if (!is_url_safe(url))
            return PostFailure { "the endpoint's address is not valid" };
        if (!platform::is_header_value_safe(token))
            return PostFailure { "the token is not valid in a header" };

        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        request.url = url;
        request.headers = {
            { "Authorization", "Bearer " + token },
            { "Accept", "application/json, text/event-stream" },
            { "content-type", "application/json" },
        };
        request.body = body;
        request.max_body_bytes = max_answer_bytes;
        auto answered = m_client.send(request);
        if (answered.ok())
            return PostAnswer { answered.value().status, std::move(answered.value().body) };
        auto const& error = answered.error();
        // With a status in hand the answer came; only its body was lost.
        if (error.status && error.kind != platform::HttpErrorKind::TimedOut)
            return PostAnswer { *error.status, {} };
        return PostFailure { error.message };
    }

private:
    platform::HttpClient m_client;
};

}

Expected<std::unique_ptr<HttpPoster>, PostFailure> make_http_poster()
{
    // The token must never travel through a proxy, to another scheme or to
    // wherever a redirect points.
    platform::HttpClient client(platform::HttpClientOptions {
        .timeout = exchange_timeout,
        .redirects = platform::Redirects::None,
        .proxy = platform::Proxy::None,
    });
    if (!client.started())
        return PostFailure { "the HTTP client could not be started" };
    return std::unique_ptr<HttpPoster>(std::make_unique<ClientPoster>(std::move(client)));
}

}

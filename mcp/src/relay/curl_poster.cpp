#include "relay/http_poster.h"

#include <curl/curl.h>

#include <algorithm>

namespace tarnwick::mcp {

namespace {

constexpr long exchange_timeout_seconds = 900;

struct Body {
    std::string text;
    bool overflow { false };
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& body = *static_cast<Body*>(user);
    std::size_t const bytes = size * count;
    if (body.text.size() + bytes > max_answer_bytes) {
        body.overflow = true;
        return 0; // makes libcurl abort the transfer
    }
    body.text.append(data, bytes);
    return bytes;
}

bool is_url_safe(std::string_view url)
{
    return !url.empty() && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

class CurlPoster final : public HttpPoster {
public:
    explicit CurlPoster(CURL* handle)
        : m_handle(handle)
    {
    }
    ~CurlPoster() override { curl_easy_cleanup(m_handle); }
    CurlPoster(CurlPoster const&) = delete;
    CurlPoster& operator=(CurlPoster const&) = delete;

    Expected<PostAnswer, PostFailure> post(std::string const& url, std::string const& token, std::string_view body) override
    {
        if (!is_url_safe(url))
            return PostFailure { "the endpoint's address is not valid" };
        if (!is_header_safe(token))
            return PostFailure { "the token is not valid in a header" };

        std::string const authorization = "Authorization: Bearer " + token;
        curl_slist* headers = nullptr;
        for (char const* line : { authorization.c_str(), "Accept: application/json, text/event-stream", "content-type: application/json", "Expect:" })
            headers = curl_slist_append(headers, line);

        Body answer;
        curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &collect);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &answer);
        auto const code = curl_easy_perform(m_handle);
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);

        long status = 0;
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK)
            return PostAnswer { status, std::move(answer.text) };
        // With a status in hand the answer came; only its body was lost.
        if (status != 0 && code != CURLE_OPERATION_TIMEDOUT)
            return PostAnswer { status, {} };
        return PostFailure { curl_easy_strerror(code) };
    }

private:
    CURL* m_handle;
};

}

bool is_header_safe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

Expected<std::unique_ptr<HttpPoster>, PostFailure> make_curl_poster()
{
    if (auto code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return PostFailure { curl_easy_strerror(code) };
    CURL* handle = curl_easy_init();
    if (!handle)
        return PostFailure { "libcurl could not start" };
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, exchange_timeout_seconds);
    // The token must never travel through a proxy or to another scheme.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    return std::unique_ptr<HttpPoster>(std::make_unique<CurlPoster>(handle));
}

}

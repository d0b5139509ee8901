#include "lib/http_agent.h"

#include <curl/curl.h>

#include <limits>
#include <utility>

namespace tarnwick::shell {

namespace {

constexpr long redirect_limit = 10;

bool curl_ready()
{
    static bool const ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct Sink {
    std::function<bool(std::string_view)> const* deliver;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user)
{
    auto const& sink = *static_cast<Sink*>(user);
    std::size_t const bytes = size * count;
    if (!(*sink.deliver)(std::string_view(data, bytes)))
        return 0;
    return bytes;
}

}

struct HttpAgent::Handle {
    CURL* curl { nullptr };
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

HttpAgent::HttpAgent(std::uint64_t time_limit_seconds, std::optional<std::string> ca_file)
    : m_handle(std::make_unique<Handle>())
{
    if (!curl_ready())
        return;
    CURL* curl = curl_easy_init();
    m_handle->curl = curl;
    if (!curl)
        return;
    // Whole seconds; curl reads 0 as "no limit", so a limit of 0 is the
    // shortest one it knows.
    auto const limit_ms = time_limit_seconds == 0 ? 1
        : time_limit_seconds > static_cast<std::uint64_t>(std::numeric_limits<long>::max() / 1000)
        ? std::numeric_limits<long>::max()
        : static_cast<long>(time_limit_seconds * 1000);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limit_ms);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(http_user_agent).c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirect_limit);
    if (ca_file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file->c_str());
}

HttpAgent::HttpAgent(HttpAgent&&) noexcept = default;
HttpAgent& HttpAgent::operator=(HttpAgent&&) noexcept = default;
HttpAgent::~HttpAgent() = default;

Expected<long, HttpFailure> HttpAgent::get_streamed(std::string const& url, std::function<bool(std::string_view)> const& sink)
{
    CURL* curl = m_handle ? m_handle->curl : nullptr;
    if (!curl)
        return HttpFailure { "the HTTP client could not be set up" };
    char message[CURL_ERROR_SIZE] = {};
    Sink delivery { &sink };
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &delivery);
    CURLcode const code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK)
        return HttpFailure { message[0] ? std::string(message) : std::string(curl_easy_strerror(code)) };
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

Expected<HttpAnswer, HttpFailure> HttpAgent::get(std::string const& url)
{
    HttpAnswer answer;
    std::function<bool(std::string_view)> const collect = [&](std::string_view piece) {
        answer.body.append(piece);
        return true;
    };
    auto status = get_streamed(url, collect);
    if (!status.ok())
        return status.error();
    answer.status = status.value();
    return answer;
}

HttpAgent http_agent(std::uint64_t time_limit_seconds)
{
    return HttpAgent(time_limit_seconds);
}

}

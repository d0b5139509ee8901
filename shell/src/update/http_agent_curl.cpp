#include "update/http_agent.h"

#include "os_error.h"
#include "json/json.h"
#include "util/utf8.h"

#include <curl/curl.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace tarnwick::update {

namespace {

constexpr char const* user_agent = "TarnwickOssel/0.1.0";

// The client's global set-up is not thread-safe; run it once for the process.
bool client_ready()
{
    static bool const ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct EasyDeleter {
    void operator()(CURL* handle) const
    {
        curl_easy_cleanup(handle);
    }
};

bool is_good(long status)
{
    return status >= 200 && status <= 299;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// One GET in flight: what the answer's head said, where its body goes, and
// why the transfer was stopped from our side.
struct Exchange {
    CURL* curl { nullptr };
    std::uint64_t max_body { 0 };
    std::uint64_t received { 0 };

    // The final answer's head has been read (not a redirect being followed).
    bool answered { false };
    long status { 0 };
    bool location_seen { false };

    // Text mode.
    std::string* text { nullptr };
    // File mode.
    std::string const* path { nullptr };
    int fd { -1 };

    bool stopped_for_status { false };
    std::optional<HttpFailure> failure;

    ~Exchange()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool open_file()
    {
        fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0)
            return true;
        failure = HttpFailure { HttpFailureStage::CreateFile, platform::os_error_text(errno) };
        return false;
    }

    bool write_out(char const* data, std::size_t size)
    {
        while (size > 0) {
            auto written = ::write(fd, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                failure = HttpFailure { HttpFailureStage::WriteFile, platform::os_error_text(errno) };
                return false;
            }
            if (written == 0) {
                failure = HttpFailure { HttpFailureStage::WriteFile, "failed to write whole buffer" };
                return false;
            }
            data += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }

    std::string over_limit() const
    {
        return "the answer is longer than " + std::to_string(max_body) + " bytes";
    }
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        exchange.location_seen = false;
        return line.size();
    }
    if (starts_with_ignoring_case(line, "location:")) {
        exchange.location_seen = true;
        return line.size();
    }
    if (line != "\r\n" && line != "\n")
        return line.size();
    long code = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &code);
    // An interim answer, or a redirect the client is about to follow.
    bool passing = code < 200 || (code >= 300 && code <= 399 && exchange.location_seen);
    if (!passing) {
        exchange.answered = true;
        exchange.status = code;
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& exchange = *static_cast<Exchange*>(user);
    std::size_t bytes = size * count;
    if (!exchange.answered) {
        exchange.answered = true;
        curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    }
    if (!is_good(exchange.status)) {
        exchange.stopped_for_status = true;
        return CURL_WRITEFUNC_ERROR;
    }
    std::uint64_t room = exchange.max_body - exchange.received;
    bool over = bytes > room;
    std::size_t taken = over ? static_cast<std::size_t>(room) : bytes;
    if (exchange.text) {
        if (over) {
            exchange.failure = HttpFailure { HttpFailureStage::Body, exchange.over_limit() };
            return CURL_WRITEFUNC_ERROR;
        }
        exchange.text->append(data, bytes);
        exchange.received += bytes;
        return bytes;
    }
    if (exchange.fd < 0 && !exchange.open_file())
        return CURL_WRITEFUNC_ERROR;
    if (!exchange.write_out(data, taken))
        return CURL_WRITEFUNC_ERROR;
    exchange.received += taken;
    if (over) {
        exchange.failure = HttpFailure { HttpFailureStage::Body, exchange.over_limit() };
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

// Runs the GET; on success `exchange` holds the final status.
Expected<void, HttpFailure> perform(std::string const& url, HttpAgentSettings const& settings, Exchange& exchange)
{
    if (!client_ready())
        return HttpFailure { HttpFailureStage::NoAnswer, "the HTTP client could not be started" };
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return HttpFailure { HttpFailureStage::NoAnswer, "the HTTP client could not be started" };
    CURL* curl = handle.get();
    exchange.curl = curl;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    // Worker threads must not get signals from name look-ups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    bool secure = starts_with_ignoring_case(url, "https:");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.timeout_seconds));
    if (settings.ca_bundle)
        curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_bundle->c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);

    CURLcode code = curl_easy_perform(curl);
    if (exchange.failure)
        return *exchange.failure;
    if (exchange.stopped_for_status)
        return {};
    if (code != CURLE_OK) {
        std::string text = message[0] != '\0' ? message : curl_easy_strerror(code);
        return HttpFailure { exchange.answered ? HttpFailureStage::Body : HttpFailureStage::NoAnswer, std::move(text) };
    }
    if (!exchange.answered) {
        exchange.answered = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    }
    return {};
}

}

Expected<TextAnswer, HttpFailure> HttpAgent::get_text(std::string const& url, std::uint64_t max_body) const
{
    std::string body;
    Exchange exchange;
    exchange.max_body = max_body;
    exchange.text = &body;
    auto done = perform(url, m_settings, exchange);
    if (!done.ok())
        return done.error();
    if (!is_good(exchange.status))
        return TextAnswer { exchange.status, {} };
    if (utf8::lossy(body) != body)
        return HttpFailure { HttpFailureStage::Body, "stream did not contain valid UTF-8" };
    return TextAnswer { exchange.status, std::move(body) };
}

Expected<long, HttpFailure> HttpAgent::get_to_file(std::string const& url, std::string const& path,
    std::uint64_t max_body) const
{
    Exchange exchange;
    exchange.max_body = max_body;
    exchange.path = &path;
    auto done = perform(url, m_settings, exchange);
    if (!done.ok())
        return done.error();
    if (!is_good(exchange.status))
        return exchange.status;
    // An empty body never reached the body callback.
    if (exchange.fd < 0 && !exchange.open_file())
        return *exchange.failure;
    int fd = exchange.fd;
    exchange.fd = -1;
    if (::close(fd) != 0)
        return HttpFailure { HttpFailureStage::WriteFile, platform::os_error_text(errno) };
    return exchange.status;
}

HttpAgent http_agent(std::uint64_t timeout_seconds)
{
    return HttpAgent(HttpAgentSettings { timeout_seconds, std::nullopt });
}

}

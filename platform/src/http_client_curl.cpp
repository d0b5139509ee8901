#include "http_client.h"

#include "util/ascii.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace tarnwick::platform {

namespace {

// The library's global set-up is not thread-safe and must run once for the
// process, before any handle is made.
bool library_ready()
{
    static bool const ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

CURL* handle_of(void* handle)
{
    return static_cast<CURL*>(handle);
}

constexpr long max_redirects = 10;

// What the body callback keeps while one request runs.
struct Transfer {
    HttpRequest const* request { nullptr };
    CURL* handle { nullptr };
    std::string body;
    std::uint64_t received { 0 };
    bool begun { false };
    bool too_large { false };
    std::optional<std::string> sink_error;

    long status() const
    {
        long code = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }

    std::optional<std::uint64_t> announced_length() const
    {
        curl_off_t length = -1;
        if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(length);
    }

    bool begin()
    {
        begun = true;
        if (!request->sink)
            return true;
        auto started = request->sink->begin(status());
        if (!started.ok())
            sink_error = started.error();
        return started.ok();
    }

    bool take(std::string_view bytes)
    {
        if (!begun && !begin())
            return false;
        if (bytes.size() > request->max_body_bytes - received) {
            too_large = true;
            return false;
        }
        received += bytes.size();
        if (request->sink) {
            auto written = request->sink->write(bytes);
            if (!written.ok()) {
                sink_error = written.error();
                return false;
            }
        } else {
            body.append(bytes);
        }
        if (request->progress)
            request->progress(received, announced_length());
        return true;
    }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t const bytes = size * count;
    // Anything but `bytes` makes the library stop with a write error.
    return transfer.take(std::string_view(data, bytes)) ? bytes : 0;
}

std::string too_large_message(std::uint64_t limit)
{
    return "the response body is larger than " + std::to_string(limit) + " bytes";
}

void apply_client_options(CURL* handle, HttpClientOptions const& options)
{
    // Worker threads must not get signals from name look-ups.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (options.redirects != Redirects::None) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, max_redirects);
    }
    if (options.proxy == Proxy::None)
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    if (options.timeout.count() > 0)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    if (!options.user_agent.empty())
        curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (!options.ca_bundle.empty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, options.ca_bundle.c_str());
}

struct HeaderList {
    curl_slist* list { nullptr };
    ~HeaderList() { curl_slist_free_all(list); }
    void add(std::string const& line) { list = curl_slist_append(list, line.c_str()); }
};

}

bool is_header_value_safe(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

bool is_visible_ascii_header_value(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

HttpClient::HttpClient(HttpClientOptions options)
    : m_options(std::move(options))
    , m_handle(library_ready() ? curl_easy_init() : nullptr)
{
}

HttpClient::HttpClient(HttpClient&& other) noexcept
    : m_options(std::move(other.m_options))
    , m_handle(std::exchange(other.m_handle, nullptr))
{
}

HttpClient& HttpClient::operator=(HttpClient&& other) noexcept
{
    if (this != &other) {
        curl_easy_cleanup(handle_of(m_handle));
        m_options = std::move(other.m_options);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(handle_of(m_handle));
}

Expected<HttpResponse, HttpError> HttpClient::send(HttpRequest const& request)
{
    if (!m_handle)
        return HttpError { HttpErrorKind::Transport, "the HTTP client could not be started", std::nullopt };
    HeaderList headers;
    for (auto const& header : request.headers) {
        if (header.name.empty() || !is_header_value_safe(header.name) || !is_header_value_safe(header.value))
            return HttpError { HttpErrorKind::InvalidRequest, "the header " + header.name + " is not valid", std::nullopt };
        // The client's own User-Agent is sent whatever a request asks.
        if (!m_options.user_agent.empty() && equals_ignoring_ascii_case(header.name, "User-Agent"))
            continue;
        headers.add(header.name + ": " + header.value);
    }

    auto* handle = handle_of(m_handle);
    // A reset keeps the open connections; every setting is made afresh.
    curl_easy_reset(handle);
    apply_client_options(handle, m_options);
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    if (m_options.redirects == Redirects::FollowSecure && starts_with_ignoring_ascii_case(request.url, "https:"))
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (request.method == HttpMethod::Post) {
        // A small body is not worth a round trip for "100 Continue".
        headers.add("Expect:");
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    if (headers.list)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
    if (request.max_body_bytes < static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));

    Transfer transfer;
    transfer.request = &request;
    transfer.handle = handle;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    auto const code = curl_easy_perform(handle);
    // The buffer lives here only.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    long const status = transfer.status();
    std::optional<long> known_status;
    if (status != 0)
        known_status = status;

    // An answer with an empty body still begins one.
    if (code == CURLE_OK && !transfer.begun && !transfer.begin())
        return HttpError { HttpErrorKind::Sink, *transfer.sink_error, known_status };
    if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return HttpError { HttpErrorKind::BodyTooLarge, too_large_message(request.max_body_bytes), known_status };
    if (transfer.sink_error)
        return HttpError { HttpErrorKind::Sink, *transfer.sink_error, known_status };
    if (code != CURLE_OK) {
        auto kind = code == CURLE_OPERATION_TIMEDOUT ? HttpErrorKind::TimedOut : HttpErrorKind::Transport;
        return HttpError { kind, message[0] != '\0' ? std::string(message) : std::string(curl_easy_strerror(code)), known_status };
    }

    HttpResponse response;
    response.status = status;
    response.body = std::move(transfer.body);
    char* type = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type && is_visible_ascii_header_value(type))
        response.content_type = std::string(type);
    return response;
}

}

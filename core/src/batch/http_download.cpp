#include "batch/http_download.h"

#include <curl/curl.h>

#include <memory>

namespace tarnwick {

namespace {

struct Sink {
    std::string body;
    std::uint64_t limit { 0 };
    bool over_limit { false };
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& sink = *static_cast<Sink*>(user);
    auto bytes = size * count;
    if (sink.body.size() + bytes > sink.limit) {
        sink.over_limit = true;
        // Anything but `bytes` makes the client stop with a write error.
        return 0;
    }
    sink.body.append(data, bytes);
    return bytes;
}

bool is_clean_header_value(std::string_view value)
{
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e))
            return false;
    }
    return true;
}

// The client's global set-up is not thread-safe; run it once for the process.
bool client_ready()
{
    static bool const ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}

Expected<Download, std::string> http_get(std::string const& address, std::uint64_t limit)
{
    if (!client_ready())
        return std::string("the HTTP client could not be started");
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return std::string("the HTTP client could not be started");
    auto* curl = handle.get();
    char message[CURL_ERROR_SIZE] = {};
    Sink sink;
    sink.limit = limit;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    // Worker threads must not get signals from name look-ups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    auto code = curl_easy_perform(curl);
    if (sink.over_limit || code == CURLE_FILESIZE_EXCEEDED)
        return "the response body is larger than " + std::to_string(limit) + " bytes";
    if (code != CURLE_OK)
        return std::string(message[0] != '\0' ? message : curl_easy_strerror(code));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        return "http status: " + std::to_string(status);

    Download download;
    download.body = std::move(sink.body);
    char* type = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type && is_clean_header_value(type))
        download.media_type = std::string(type);
    return download;
}

}

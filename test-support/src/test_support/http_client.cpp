#include "test_support/http_client.h"

#include <curl/curl.h>

#include <cctype>

namespace tarnwick::testing {

namespace {

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::size_t write_header(char* data, std::size_t size, std::size_t count, void* user)
{
    std::string_view line(data, size * count);
    auto const colon = line.find(':');
    if (colon == std::string_view::npos)
        return size * count;
    std::string name(line.substr(0, colon));
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' '))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.remove_suffix(1);
    (*static_cast<std::map<std::string, std::string>*>(user))[name] = std::string(value);
    return size * count;
}

}

HttpClient::HttpClient()
    : m_handle(curl_easy_init())
{
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

Reply HttpClient::send(std::string_view method, std::string const& url, std::vector<std::string> const& headers,
    std::string_view body)
{
    auto* handle = static_cast<CURL*>(m_handle);
    Reply reply;
    curl_slist* list = nullptr;
    for (auto const& h : headers)
        list = curl_slist_append(list, h.c_str());
    list = curl_slist_append(list, "Expect:");
    std::string const verb(method);
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
    if (method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "POST" || !body.empty()) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (method != "POST" && method != "HEAD")
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, verb.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &write_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply.headers);
    auto const code = curl_easy_perform(handle);
    curl_slist_free_all(list);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &reply.connects);
    if (code != CURLE_OK) {
        reply.failed = true;
        reply.error = curl_easy_strerror(code);
    }
    return reply;
}

}

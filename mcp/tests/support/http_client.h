#pragma once

// A plain HTTP/1.1 client for tests, over libcurl, that can send any
// method and any headers (a forged Host or Origin among them) to
// 127.0.0.1. One handle per client, so requests reuse the connection.

#include <curl/curl.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::mcp::testing {

struct Reply {
    long status { 0 };
    std::string body;
    // Lower-case header names, as the server sent them.
    std::map<std::string, std::string> headers;
    bool failed { false };
    std::string error;
    long connects { 0 };
};

class HttpClient {
public:
    HttpClient() { m_handle = curl_easy_init(); }
    ~HttpClient() { curl_easy_cleanup(m_handle); }
    HttpClient(HttpClient const&) = delete;
    HttpClient& operator=(HttpClient const&) = delete;

    Reply send(std::string_view method, std::string const& url, std::vector<std::string> const& headers, std::string_view body = {})
    {
        Reply reply;
        curl_slist* list = nullptr;
        for (auto const& h : headers)
            list = curl_slist_append(list, h.c_str());
        list = curl_slist_append(list, "Expect:");
        std::string const verb(method);
        curl_easy_reset(m_handle);
        curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(m_handle, CURLOPT_PROXY, "");
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, list);
        if (method == "HEAD") {
            curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        } else if (method == "POST" || !body.empty()) {
            curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
        if (method != "POST" && method != "HEAD")
            curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, verb.c_str());
        curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &write_body);
        curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &write_header);
        curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, &reply.headers);
        auto const code = curl_easy_perform(m_handle);
        curl_slist_free_all(list);
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &reply.status);
        curl_easy_getinfo(m_handle, CURLINFO_NUM_CONNECTS, &reply.connects);
        if (code != CURLE_OK) {
            reply.failed = true;
            reply.error = curl_easy_strerror(code);
        }
        return reply;
    }

private:
    static std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user)
    {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }

    static std::size_t write_header(char* data, std::size_t size, std::size_t count, void* user)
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

    CURL* m_handle { nullptr };
};

}

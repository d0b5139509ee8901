#pragma once

// A plain HTTP/1.1 client for tests that can send any method and any
// headers (a forged Host or Origin among them) to 127.0.0.1, never through
// a proxy. One connection handle per client, so requests reuse the
// connection and a test can count how often it connected.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::testing {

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
    HttpClient();
    ~HttpClient();
    HttpClient(HttpClient const&) = delete;
    HttpClient& operator=(HttpClient const&) = delete;

    // `headers` are whole lines ("Name: value"). HEAD asks for no body; a
    // POST, or any method with a body, sends `body`.
    Reply send(std::string_view method, std::string const& url, std::vector<std::string> const& headers,
        std::string_view body = {});

private:
    void* m_handle { nullptr };
};

}

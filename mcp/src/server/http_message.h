#pragma once

// The endpoint's own view of an HTTP exchange, free of any network library,
// so the request handlers can be tested without sockets.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

struct HttpHeader {
    std::string name;
    std::string value;
};

struct HttpRequest {
    std::string method;
    // The request target as sent, query included.
    std::string target;
    std::vector<HttpHeader> headers;
    std::string body;

    // The first header of that name (names compare without letter case).
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

struct HttpResponse {
    unsigned status { 200 };
    std::vector<HttpHeader> headers;
    std::string body;
};

}

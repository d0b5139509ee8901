#pragma once

// How the relay reaches the endpoint: one POST per line. An interface so
// the line handling can be tested against scripted answers too.

#include "error/text_error.h"
#include "util/expected.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// The endpoint answered: its status and its body, which is empty when it
// could not be read whole (over the size cap, or cut off).
struct PostAnswer {
    long status { 0 };
    std::string body;
};

// The exchange could not be completed: nothing listening, a bad address
// or token, the time limit, a broken connection before the answer.
using PostFailure = TextError;

class HttpPoster {
public:
    virtual ~HttpPoster() = default;
    [[nodiscard]] virtual Expected<PostAnswer, PostFailure> post(std::string const& url, std::string const& token, std::string_view body) = 0;
};

inline constexpr std::size_t max_answer_bytes = 10 * 1024 * 1024;

// The platform's HTTP client with one connection handle for the whole
// run, so connections are reused; each exchange is limited to 900 seconds;
// no proxy, no redirect, http(s) only. A token that is not safe in a header
// (platform::is_header_value_safe) is never sent.
[[nodiscard]] Expected<std::unique_ptr<HttpPoster>, PostFailure> make_http_poster();

}

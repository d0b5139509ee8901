#pragma once

// The shell's outgoing HTTP client: every request names the application
// the same way and is bounded in time as a whole, from connecting to the
// last byte of the body, not per read. The self-updater fetches its
// release manifest and installers through it.
//
// FIXME: this wraps libcurl itself until the platform layer's one HTTP
// client module is in main; it then builds on that module with these same
// settings.

#include "util/expected.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::shell {

inline constexpr std::string_view http_user_agent = "TarnwickOssel/0.1.0";

struct HttpAnswer {
    // Any status is an answer; a 404 is not a failure here.
    long status { 0 };
    std::string body;
};

// The client's description of why no answer came: the time limit, no
// connection, a TLS refusal, a malformed address.
struct HttpFailure {
    std::string message;
};

// One client; its requests may reuse its connections. Used by one thread
// at a time.
class HttpAgent {
public:
    // The overall limit of every request, in whole seconds; 0 lets no
    // request finish. `ca_file` replaces the system's trusted roots (tests).
    explicit HttpAgent(std::uint64_t time_limit_seconds, std::optional<std::string> ca_file = std::nullopt);
    HttpAgent(HttpAgent&&) noexcept;
    HttpAgent& operator=(HttpAgent&&) noexcept;
    ~HttpAgent();

    // A GET with the whole body in memory.
    [[nodiscard]] Expected<HttpAnswer, HttpFailure> get(std::string const& url);

    // A GET whose body goes to `sink` piece by piece as it arrives (a
    // download); a sink answering false stops the request. Answers the
    // status.
    [[nodiscard]] Expected<long, HttpFailure> get_streamed(std::string const& url,
        std::function<bool(std::string_view)> const& sink);

    struct Handle;

private:
    std::unique_ptr<Handle> m_handle;
};

// A new client with the application's settings: User-Agent
// "TarnwickOssel/0.1.0" and the given overall time limit; everything else
// at the client's defaults (redirects followed, http and https only, the
// system's trusted roots). Cannot fail.
[[nodiscard]] HttpAgent http_agent(std::uint64_t time_limit_seconds);

}

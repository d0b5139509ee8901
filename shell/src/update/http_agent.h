#pragma once

// The self-updater's outgoing HTTP client, on the platform's HttpClient:
// every request names the application the same way and is bounded in time
// as a whole, from connecting to the last byte of the body, not per read.
// The release manifest and the installers are fetched through it.

#include "http_client.h"
#include "util/expected.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

inline constexpr std::string_view http_user_agent = "TarnwickOssel/0.1.0";

struct HttpAnswer {
    // Any status is an answer; a 404 is not a failure here.
    long status { 0 };
    std::string body;
};

enum class HttpFailureStage {
    // No answer at all: connection, name, secure handshake, time-out, a
    // redirect that may not be followed.
    NoAnswer,
    // The answer came but its body could not be read to its end (broken
    // off, time-out, over the limit, not UTF-8 where text was asked for).
    Body,
    // The file for the body could not be created; the message is the
    // system's alone.
    CreateFile,
    // Writing the body to its file failed.
    WriteFile,
};

// The client's description of why no answer came: the time limit, no
// connection, a TLS refusal, a malformed address.
struct HttpFailure {
    std::string message;
    HttpFailureStage stage { HttpFailureStage::NoAnswer };
};

// One client; its requests may reuse its connections. Used by one thread
// at a time.
class HttpAgent {
public:
    // The overall limit of every request, in whole seconds; 0 lets no
    // request finish. `ca_file` replaces the system's trusted roots (tests).
    explicit HttpAgent(std::uint64_t time_limit_seconds, std::optional<std::string> ca_file = std::nullopt,
        platform::Redirects redirects = platform::Redirects::Follow);

    // A GET with the whole body in memory.
    [[nodiscard]] Expected<HttpAnswer, HttpFailure> get(std::string const& url);

    // A GET whose body goes to `sink` piece by piece as it arrives (a
    // download); a sink answering false stops the request. Answers the
    // status.
    [[nodiscard]] Expected<long, HttpFailure> get_streamed(std::string const& url,
        std::function<bool(std::string_view)> const& sink);

    // A status outside 200 to 299 is answered without its body. The body of
    // a good answer must be valid UTF-8 and at most `max_body` bytes.
    [[nodiscard]] Expected<HttpAnswer, HttpFailure> get_text(std::string const& url, std::uint64_t max_body);

    // A good answer's body is streamed into `path` (created, or emptied),
    // at most `max_body` bytes of it; a longer body fails once those are
    // written, and what was written stays. Another status leaves `path`
    // alone and is answered.
    [[nodiscard]] Expected<long, HttpFailure> get_to_file(std::string const& url, std::string const& path,
        std::uint64_t max_body);

private:
    platform::HttpClient m_client;
};

// A new client with the application's settings: User-Agent
// "TarnwickOssel/0.1.0" and the given overall time limit; everything else
// at the client's defaults (redirects followed, http and https only, the
// system's trusted roots). Cannot fail.
[[nodiscard]] HttpAgent http_agent(std::uint64_t time_limit_seconds);

// As http_agent, but a redirect from an https address is followed to https
// only, so it can never take the release channel off TLS: the
// self-updater's client.
[[nodiscard]] HttpAgent secure_http_agent(std::uint64_t time_limit_seconds);

using HttpAgentMaker = std::function<HttpAgent(std::uint64_t time_limit_seconds)>;

}

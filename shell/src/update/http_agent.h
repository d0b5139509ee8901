#pragma once

// The self-updater's HTTP client: one GET at a time, an overall time-out
// that bounds the whole exchange (connection to the body's last byte), the
// user agent "TarnwickOssel/0.1.0", every status handed back as an answer.
// Redirects are followed (at most 10); from an https address only to
// https, so a redirect can never take the release channel off TLS.

#include "util/expected.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick::update {

struct HttpAgentSettings {
    std::uint64_t timeout_seconds { 600 };
    // A PEM file of the certificates to trust instead of the system's.
    std::optional<std::string> ca_bundle;
};

enum class HttpFailureStage {
    // No answer at all: connection, name, secure handshake, time-out.
    NoAnswer,
    // The answer came but its body could not be read to its end (broken
    // off, time-out, over the limit, not UTF-8 where text was asked for).
    Body,
    // The file for the body could not be created; `text` is the system's
    // message alone.
    CreateFile,
    // Writing the body to its file failed.
    WriteFile,
};

struct HttpFailure {
    HttpFailureStage stage { HttpFailureStage::NoAnswer };
    std::string text;
};

struct TextAnswer {
    long status { 0 };
    // Empty unless the status is from 200 to 299.
    std::string body;
};

class HttpAgent {
public:
    explicit HttpAgent(HttpAgentSettings settings)
        : m_settings(std::move(settings))
    {
    }

    // A status outside 200 to 299 is answered without its body. The body of
    // a good answer must be valid UTF-8 and at most `max_body` bytes.
    [[nodiscard]] Expected<TextAnswer, HttpFailure> get_text(std::string const& url, std::uint64_t max_body) const;

    // A good answer's body is streamed into `path` (created, or emptied),
    // at most `max_body` bytes of it; a longer body fails once those are
    // written, and what was written stays. Another status leaves `path`
    // alone and is answered.
    [[nodiscard]] Expected<long, HttpFailure> get_to_file(std::string const& url, std::string const& path,
        std::uint64_t max_body) const;

private:
    HttpAgentSettings m_settings;
};

using HttpAgentMaker = std::function<HttpAgent(std::uint64_t timeout_seconds)>;

// The client with the given overall time-out and the system's trust store.
[[nodiscard]] HttpAgent http_agent(std::uint64_t timeout_seconds);

}

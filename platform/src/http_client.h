#pragma once

// Outgoing HTTP and HTTPS requests, over libcurl: the one place that sets
// the library up for the process and checks what goes into a header.
//
// A client holds its settings and one connection handle, so requests made
// through it may reuse connections; it is used from one thread at a time.
// Every status the server answers with (404 and 500 included) is an
// answer; only a request that got no usable answer fails.
//
// What each user asks of it:
// - the batch media import: GET, redirects followed, no time limit, the
//   body in memory up to a size cap, the media type;
// - the stdio relay: POST of JSON with a bearer token, never through a
//   proxy and never redirected, 900 s, the status and the body;
// - the updater: the release manifest in memory (`max_body_bytes`
//   1,048,575, so a body of 1 MiB or more is refused) and the installer
//   streamed to a file (through the shell's `HttpAgent`, which keeps the
//   first `max_body` bytes of a longer body on disk before it fails;
//   FileBodySink::opened() tells "cannot create the file" from "broke
//   off"), both under an overall time limit that also ends a download still
//   trickling in, over TLS with the system's authorities (tests give their
//   own in `ca_bundle`), redirected from https to https only
//   (Redirects::FollowSecure);
// - the updater's `http_agent(seconds)` (shell/src/update/http_agent.h):
//       HttpClient(HttpClientOptions {
//           .user_agent = "TarnwickOssel/0.1.0",
//           .timeout = std::chrono::seconds(seconds),
//           .redirects = Redirects::Follow,
//       })
//   Every request through such a client carries that User-Agent, whatever
//   the caller asks, and is bounded as a whole, from connecting to the
//   last byte of the body. Constructing a client cannot fail: when libcurl
//   cannot start, its requests fail with HttpErrorKind::Transport.

#include "util/expected.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::platform {

// Whether `text` may stand in a header value as it is: no control byte but
// the tab, no DEL. A line break would let it forge headers of its own.
[[nodiscard]] bool is_header_value_safe(std::string_view text);

// Whether a received header value is plain text that may be passed on:
// visible ASCII, spaces and tabs only.
[[nodiscard]] bool is_visible_ascii_header_value(std::string_view text);

enum class Redirects {
    // A 3xx is the answer.
    None,
    // Up to 10 redirects, to http and https addresses only.
    Follow,
    // As Follow, but from an https address to https ones only, so a
    // redirect never takes a request off TLS.
    FollowSecure,
};

enum class Proxy {
    // As the environment says (http_proxy, https_proxy, no_proxy).
    FromEnvironment,
    // Never: for requests that carry a secret to a loopback endpoint.
    None,
};

struct HttpClientOptions {
    // Sent with every request; empty sends none.
    std::string user_agent;
    // Bounds each request as a whole, from connecting through reading the
    // last byte of the body; zero means no limit.
    std::chrono::milliseconds timeout { 0 };
    Redirects redirects { Redirects::None };
    Proxy proxy { Proxy::FromEnvironment };
    // A PEM file of the certificate authorities to trust instead of the
    // system's; empty trusts the system's.
    std::string ca_bundle;
};

enum class HttpMethod {
    Get,
    // Sends `HttpRequest::body` (without waiting for "100 Continue").
    Post,
};

struct HttpHeader {
    std::string name;
    std::string value;
};

// Takes the body of an answer piece by piece instead of holding it.
class BodySink {
public:
    virtual ~BodySink() = default;
    // Called once the status and headers of the final answer are in, before
    // any byte of its body (for an empty body too). An error ends the
    // request with HttpErrorKind::Sink and that text.
    [[nodiscard]] virtual Expected<void, std::string> begin(long status) = 0;
    // An error ends the request with HttpErrorKind::Sink and that text.
    [[nodiscard]] virtual Expected<void, std::string> write(std::string_view bytes) = 0;
};

struct HttpRequest {
    HttpMethod method { HttpMethod::Get };
    std::string url;
    // Each value must pass is_header_value_safe, or nothing is sent.
    std::vector<HttpHeader> headers;
    std::string_view body;
    // The longest body taken; a longer one ends the request with
    // HttpErrorKind::BodyTooLarge (a body of exactly this length is whole).
    std::uint64_t max_body_bytes { UINT64_MAX };
    // Where the body goes; none collects it in HttpResponse::body.
    BodySink* sink { nullptr };
    // After each piece of the body: the bytes received so far and the whole
    // length when the answer announced one.
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress;
};

struct HttpResponse {
    long status { 0 };
    // Empty when a sink took the body.
    std::string body;
    // The Content-Type header, when there is one that passes
    // is_visible_ascii_header_value.
    std::optional<std::string> content_type;
};

enum class HttpErrorKind {
    // Refused before anything was sent: a header value that is not safe.
    InvalidRequest,
    // No usable answer: libcurl could not start, the name did not resolve,
    // the connection or the TLS handshake failed or broke off.
    Transport,
    // The overall time limit ran out.
    TimedOut,
    BodyTooLarge,
    // The sink refused a piece or the start of the body.
    Sink,
};

struct HttpError {
    HttpErrorKind kind { HttpErrorKind::Transport };
    // The client's description ("the response body is larger than {n}
    // bytes" for BodyTooLarge), or the sink's text.
    std::string message;
    // The status, when the answer's head had arrived before the failure.
    std::optional<long> status;
};

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});
    HttpClient(HttpClient&& other) noexcept;
    HttpClient& operator=(HttpClient&& other) noexcept;
    HttpClient(HttpClient const&) = delete;
    HttpClient& operator=(HttpClient const&) = delete;
    ~HttpClient();

    // False when libcurl could not start (no memory for its set-up).
    bool started() const { return m_handle != nullptr; }

    // Sends the request and waits for the whole answer.
    [[nodiscard]] Expected<HttpResponse, HttpError> send(HttpRequest const& request);

private:
    HttpClientOptions m_options;
    void* m_handle { nullptr };
};

// Writes the body of a 2xx answer to a file, created or emptied when the
// body begins; the bodies of other statuses are read and dropped, and no
// file is made for them. Errors are the system's text. The file is closed
// when the sink goes; whatever was written stays.
class FileBodySink final : public BodySink {
public:
    explicit FileBodySink(std::string path);
    ~FileBodySink() override;
    FileBodySink(FileBodySink const&) = delete;
    FileBodySink& operator=(FileBodySink const&) = delete;

    // Whether the file was made: tells a failure to create it from a
    // failure while writing it.
    bool opened() const { return m_opened; }

    Expected<void, std::string> begin(long status) override;
    Expected<void, std::string> write(std::string_view bytes) override;

private:
    std::string m_path;
    int m_fd { -1 };
    bool m_opened { false };
    bool m_dropping { false };
};

}

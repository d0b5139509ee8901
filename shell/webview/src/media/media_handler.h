#pragma once

// What the media server answers to one request, decided without sockets:
// the status, the header fields, and either a short text body or an open
// file with the part of it to send.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::webview {

class AssetScope;

struct MediaRequest {
    std::string_view method;
    // The request target as sent: "/<capability>/<percent-encoded path>?…"
    std::string_view target;
    std::string_view host;
    // Empty when the request has no Range field.
    std::string_view range;
};

// An open file, closed when the answer goes.
class OpenFile {
public:
    OpenFile() = default;
    explicit OpenFile(int fd)
        : m_fd(fd)
    {
    }
    OpenFile(OpenFile&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    OpenFile& operator=(OpenFile&& other) noexcept;
    OpenFile(OpenFile const&) = delete;
    OpenFile& operator=(OpenFile const&) = delete;
    ~OpenFile();

    int fd() const { return m_fd; }

private:
    int m_fd { -1 };
};

struct MediaAnswer {
    unsigned status { 200 };
    std::vector<std::pair<std::string, std::string>> fields;
    // Sent when `file` is not open.
    std::string body;
    OpenFile file;
    std::uint64_t offset { 0 };
    std::uint64_t length { 0 };
    // HEAD: the fields of the answer, no body (set by the session).
    bool head { false };
};

struct MediaSite {
    // "127.0.0.1:<port>", compared exactly with the Host field.
    std::string host;
    // The random path segment every URL starts with.
    std::string capability;
};

[[nodiscard]] MediaAnswer answer_media_request(MediaRequest const& request, MediaSite const& site, AssetScope const& scope);

}

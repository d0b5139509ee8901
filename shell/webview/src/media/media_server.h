#pragma once

// The loopback media server. WebKitGTK's <audio> and <video> cannot load
// from a custom URL scheme, so project media reach the page over HTTP on
// 127.0.0.1: every URL starts with a random capability segment, the Host
// field must name the server exactly, and only files inside the asset scope
// are served (Range requests included), never a folder listing.

#include "util/expected.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnwick::webview {

class AssetScope;

class MediaServer {
public:
    // Binds 127.0.0.1 on a port the system picks and starts serving on
    // threads of its own. Fails with the system's text.
    [[nodiscard]] static Expected<std::unique_ptr<MediaServer>, std::string> start(std::shared_ptr<AssetScope const> scope);

    MediaServer(MediaServer const&) = delete;
    MediaServer& operator=(MediaServer const&) = delete;
    // Stops accepting, closes every connection and joins the threads.
    ~MediaServer();

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>", as the content-security policy names it.
    std::string const& origin() const { return m_origin; }
    // origin() + "/" + capability + "/": a file's URL is this followed by
    // its absolute path with every byte but A-Z a-z 0-9 - . _ ~ escaped.
    std::string const& base_url() const { return m_base_url; }

    struct Runtime;

private:
    MediaServer(std::unique_ptr<Runtime>, std::uint16_t port, std::string const& capability);

    std::unique_ptr<Runtime> m_runtime;
    std::uint16_t m_port { 0 };
    std::string m_origin;
    std::string m_base_url;
};

}

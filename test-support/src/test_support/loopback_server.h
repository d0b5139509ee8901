#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: one thread,
// one request per connection, answers from a table of routes. Written by
// hand because the tests choose statuses, headers, an action to run
// mid-request and a body that trickles in, which a stock file server does
// not offer. Every request it read is kept, head and body, for the test to
// look at.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::testing {

struct Route {
    int status { 200 };
    std::optional<std::string> content_type;
    std::string body;
    // Extra header lines, each ending in "\r\n".
    std::string headers;
    // Runs before the answer is sent.
    std::function<void()> on_request;
    // When set, the body goes out one byte at a time with this pause before
    // each, so a client sees data arriving all along.
    std::chrono::milliseconds drip { 0 };
};

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    void route(std::string const& path, Route route);
    std::string url(std::string_view path) const;
    // The requests read so far, each its head and body as sent.
    std::vector<std::string> requests() const;
    // The bytes of dripping bodies sent so far.
    std::size_t dripped() const { return m_dripped; }

private:
    void serve();
    void answer(int client);

    int m_listener { -1 };
    unsigned short m_port { 0 };
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_requests;
    std::atomic<std::size_t> m_dripped { 0 };
    std::thread m_thread;
};

}

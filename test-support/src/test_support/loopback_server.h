#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for download tests: one thread,
// one request per connection, answers from a table of routes. Written by
// hand because the tests choose statuses, headers and an action to run
// mid-request, which a stock file server does not offer.

#include "test_support/set_up.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarnwick::testing {

struct Route {
    int status { 200 };
    std::optional<std::string> content_type;
    std::string body;
    // Extra header lines, each ending in "\r\n".
    std::string headers;
    // Runs before the answer is sent.
    std::function<void()> on_request;
};

class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_listener < 0)
            set_up_failed("no socket for the loopback server");
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listener, 16) != 0)
            set_up_failed("the loopback server cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    LoopbackServer(LoopbackServer const&) = delete;
    LoopbackServer& operator=(LoopbackServer const&) = delete;

    void route(std::string const& path, Route route)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    std::string url(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

private:
    void serve()
    {
        for (;;) {
            int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            auto got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        auto start = request.find(' ') + 1;
        auto target = request.substr(start, request.find(' ', start) - start);
        auto path = target.substr(0, target.find('?'));
        Route found { 404, std::nullopt, "not here", {}, {} };
        {
            std::lock_guard lock(m_mutex);
            if (auto it = m_routes.find(path); it != m_routes.end())
                found = it->second;
        }
        if (found.on_request)
            found.on_request();
        std::string reply = "HTTP/1.1 " + std::to_string(found.status) + " X\r\n";
        if (found.content_type)
            reply += "Content-Type: " + *found.content_type + "\r\n";
        reply += found.headers;
        reply += "Content-Length: " + std::to_string(found.body.size()) + "\r\nConnection: close\r\n\r\n";
        reply += found.body;
        std::size_t sent = 0;
        while (sent < reply.size()) {
            auto put = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            sent += static_cast<std::size_t>(put);
        }
    }

    int m_listener { -1 };
    unsigned short m_port { 0 };
    std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::thread m_thread;
};

}

#include "test_support/loopback_server.h"

#include "test_support/set_up.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnwick::testing {

namespace {

bool send_all(int client, std::string_view bytes)
{
    while (!bytes.empty()) {
        auto put = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (put <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

// The Content-Length of a request head, 0 when it has none.
std::size_t content_length(std::string const& head)
{
    for (std::string_view name : { "Content-Length:", "content-length:" }) {
        auto at = head.find(name);
        if (at != std::string::npos)
            return static_cast<std::size_t>(std::strtoull(head.c_str() + at + name.size(), nullptr, 10));
    }
    return 0;
}

}

LoopbackServer::LoopbackServer()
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

LoopbackServer::~LoopbackServer()
{
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    m_thread.join();
}

void LoopbackServer::route(std::string const& path, Route route)
{
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(route);
}

std::string LoopbackServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackServer::serve()
{
    for (;;) {
        int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        answer(client);
        ::close(client);
    }
}

void LoopbackServer::answer(int client)
{
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    auto head_end = request.find("\r\n\r\n") + 4;
    auto wanted = head_end + content_length(request.substr(0, head_end));
    while (request.size() < wanted) {
        auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    auto start = request.find(' ') + 1;
    auto target = request.substr(start, request.find(' ', start) - start);
    auto path = target.substr(0, target.find('?'));
    Route found { 404, std::nullopt, "not here", {}, {} };
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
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
    if (found.drip.count() == 0) {
        (void)send_all(client, reply + found.body);
        return;
    }
    if (!send_all(client, reply))
        return;
    for (char byte : found.body) {
        std::this_thread::sleep_for(found.drip);
        if (!send_all(client, std::string_view(&byte, 1)))
            return;
        ++m_dripped;
    }
}

}

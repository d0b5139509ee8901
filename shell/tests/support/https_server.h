#pragma once

// An HTTPS server on 127.0.0.1 for tests (Boost.Beast over OpenSSL): a
// thread per connection, keep-alive, every request recorded and answered by
// the test's handler. Written here because the tests answer each path with
// the statuses and bodies they choose, which no packaged server does.

#include "files_and_programs.h"
#include "test_support/test_certificates.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <sys/socket.h>

#include <functional>
#include <list>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::update::testing {

using tarnwick::testing::TestCertificates;

struct SeenRequest {
    std::string method;
    // The path without the query.
    std::string path;
    std::string query;
    std::string body;
    std::string authorization;
    // The request line and the header lines as read.
    std::string head;
};

struct CannedAnswer {
    int status { 200 };
    std::string body;
    std::string content_type { "application/json" };
    std::vector<std::pair<std::string, std::string>> headers;
};

class HttpsServer {
public:
    using Handler = std::function<CannedAnswer(SeenRequest const&)>;

    HttpsServer(TestCertificates const& certificates, Handler handler)
        : m_tls(boost::asio::ssl::context::tls_server)
        , m_acceptor(m_io)
        , m_handler(std::move(handler))
    {
        m_tls.use_certificate_chain_file(certificates.certificate());
        m_tls.use_private_key_file(certificates.key(), boost::asio::ssl::context::pem);
        boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol());
        m_acceptor.bind(endpoint);
        m_acceptor.listen();
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { accept_loop(); });
    }

    ~HttpsServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            ::shutdown(m_acceptor.native_handle(), SHUT_RDWR);
            for (auto fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_thread.join();
        for (auto& connection : m_connections)
            connection.join();
    }

    HttpsServer(HttpsServer const&) = delete;
    HttpsServer& operator=(HttpsServer const&) = delete;

    unsigned short port() const
    {
        return m_port;
    }
    std::string host() const
    {
        return "127.0.0.1:" + std::to_string(m_port);
    }

    std::vector<SeenRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    void accept_loop()
    {
        for (;;) {
            boost::asio::ip::tcp::socket socket(m_io);
            boost::system::error_code error;
            m_acceptor.accept(socket, error);
            std::lock_guard lock(m_mutex);
            if (error || m_stopping)
                return;
            m_open.push_back(socket.native_handle());
            m_connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
        }
    }

    void serve(boost::asio::ip::tcp::socket socket)
    {
        namespace http = boost::beast::http;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(std::move(socket), m_tls);
        boost::system::error_code error;
        stream.handshake(boost::asio::ssl::stream_base::server, error);
        boost::beast::flat_buffer buffer;
        while (!error) {
            http::request<http::string_body> request;
            http::read(stream, buffer, request, error);
            if (error)
                break;
            SeenRequest seen;
            seen.method = std::string(request.method_string());
            std::string target(request.target());
            auto question = target.find('?');
            seen.path = target.substr(0, question);
            seen.query = question == std::string::npos ? "" : target.substr(question + 1);
            seen.body = request.body();
            seen.authorization = std::string(request[http::field::authorization]);
            std::ostringstream head;
            head << request.base();
            seen.head = head.str();
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back(seen);
            }
            CannedAnswer canned = m_handler(seen);
            http::response<http::string_body> response(static_cast<http::status>(canned.status), request.version());
            response.set(http::field::content_type, canned.content_type);
            for (auto const& [name, value] : canned.headers)
                response.set(name, value);
            response.body() = std::move(canned.body);
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            http::write(stream, response, error);
            if (!request.keep_alive())
                break;
        }
        stream.shutdown(error);
    }

    boost::asio::io_context m_io;
    boost::asio::ssl::context m_tls;
    boost::asio::ip::tcp::acceptor m_acceptor;
    Handler m_handler;
    unsigned short m_port { 0 };
    mutable std::mutex m_mutex;
    bool m_stopping { false };
    std::vector<int> m_open;
    std::vector<SeenRequest> m_seen;
    std::list<std::thread> m_connections;
    std::thread m_thread;
};

}

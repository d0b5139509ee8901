#include "media/media_server.h"

// The only translation unit of the media server that sees Boost.Beast:
// what a request means lives in media_handler.cpp.

#include "media/asset_scope.h"
#include "media/media_handler.h"
#include "random.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <sys/sendfile.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace tarnwick::webview {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

// A client may idle this long between requests, or stall a read or a
// write this long, before its connection is closed.
constexpr auto idle_timeout = std::chrono::seconds(60);
constexpr std::uint32_t header_limit = 16 * 1024;
// Larger chunks mean fewer system calls; the kernel copies page by page.
constexpr std::size_t sendfile_chunk = 8 * 1024 * 1024;
constexpr unsigned thread_count = 2;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, MediaSite const& site, AssetScope const& scope)
        : m_socket(std::move(socket))
        , m_timer(m_socket.get_executor())
        , m_site(site)
        , m_scope(scope)
    {
    }

    void start() { do_read(); }

private:
    void arm_timer()
    {
        m_timer.expires_after(idle_timeout);
        m_timer.async_wait([self = shared_from_this()](ErrorCode ec) {
            if (ec)
                return;
            ErrorCode ignored;
            self->m_socket.close(ignored);
        });
    }

    void do_read()
    {
        m_parser.emplace();
        m_parser->header_limit(header_limit);
        arm_timer();
        http::async_read_header(m_socket, m_buffer, *m_parser, [self = shared_from_this()](ErrorCode ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(ErrorCode ec)
    {
        m_timer.cancel();
        if (ec)
            return close();
        auto const& request = m_parser->get();
        std::string_view const range = request.count(http::field::range) ? std::string_view(request[http::field::range]) : std::string_view();
        m_answer = answer_media_request(
            MediaRequest { request.method_string(), request.target(), request[http::field::host], range }, m_site, m_scope);
        // A refusal to a HEAD request carries no body either.
        m_answer.head = request.method() == http::verb::head;
        // A body is never read: the connection ends after the answer.
        m_keep_alive = request.keep_alive() && m_parser->is_done();
        do_write_header();
    }

    void do_write_header()
    {
        m_response.emplace();
        m_response->result(m_answer.status);
        m_response->version(11);
        m_response->keep_alive(m_keep_alive);
        for (auto const& [name, value] : m_answer.fields)
            m_response->set(name, value);
        bool const from_file = m_answer.file.fd() >= 0;
        m_response->content_length(from_file ? m_answer.length : m_answer.body.size());
        m_serializer.emplace(*m_response);
        arm_timer();
        http::async_write_header(m_socket, *m_serializer, [self = shared_from_this()](ErrorCode ec, std::size_t) { self->on_header(ec); });
    }

    void on_header(ErrorCode ec)
    {
        m_timer.cancel();
        if (ec)
            return close();
        if (m_answer.head)
            return finish();
        if (m_answer.file.fd() >= 0) {
            ErrorCode ignored;
            m_socket.non_blocking(true, ignored);
            return send_file_part();
        }
        arm_timer();
        asio::async_write(m_socket, asio::buffer(m_answer.body), [self = shared_from_this()](ErrorCode ec, std::size_t) {
            self->m_timer.cancel();
            if (ec)
                return self->close();
            self->finish();
        });
    }

    // Sends the file straight from the page cache; waits for the socket
    // whenever its buffer is full.
    void send_file_part()
    {
        while (m_answer.length > 0) {
            off_t offset = static_cast<off_t>(m_answer.offset);
            std::size_t const chunk = m_answer.length < sendfile_chunk ? static_cast<std::size_t>(m_answer.length) : sendfile_chunk;
            ssize_t const sent = ::sendfile(m_socket.native_handle(), m_answer.file.fd(), &offset, chunk);
            if (sent > 0) {
                m_answer.offset += static_cast<std::uint64_t>(sent);
                m_answer.length -= static_cast<std::uint64_t>(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                arm_timer();
                m_socket.async_wait(tcp::socket::wait_write, [self = shared_from_this()](ErrorCode ec) {
                    self->m_timer.cancel();
                    if (ec)
                        return self->close();
                    self->send_file_part();
                });
                return;
            }
            // The file shrank under us or the peer went away: the promised
            // length cannot be kept, so the connection ends.
            return close();
        }
        finish();
    }

    void finish()
    {
        m_answer = {};
        if (!m_keep_alive)
            return close();
        do_read();
    }

    void close()
    {
        m_timer.cancel();
        ErrorCode ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_socket.close(ignored);
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer;
    MediaSite const& m_site;
    AssetScope const& m_scope;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::empty_body>> m_parser;
    std::optional<http::response<http::empty_body>> m_response;
    std::optional<http::response_serializer<http::empty_body>> m_serializer;
    MediaAnswer m_answer;
    bool m_keep_alive { false };
};

}

struct MediaServer::Runtime {
    explicit Runtime(std::shared_ptr<AssetScope const> scope_in)
        : scope(std::move(scope_in))
        , acceptor(context)
    {
    }

    void do_accept()
    {
        acceptor.async_accept(asio::make_strand(context), [this](ErrorCode ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor.is_open())
                return;
            if (!ec) {
                ErrorCode ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                std::make_shared<Session>(std::move(socket), site, *scope)->start();
            }
            do_accept();
        });
    }

    std::shared_ptr<AssetScope const> scope;
    MediaSite site;
    asio::io_context context;
    tcp::acceptor acceptor;
    std::vector<std::thread> threads;
};

Expected<std::unique_ptr<MediaServer>, std::string> MediaServer::start(std::shared_ptr<AssetScope const> scope)
{
    auto runtime = std::make_unique<Runtime>(std::move(scope));
    ErrorCode ec;
    tcp::endpoint const endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    runtime->acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        runtime->acceptor.bind(endpoint, ec);
    if (!ec)
        runtime->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        return unexpected("the media server could not listen on 127.0.0.1: " + ec.message());
    auto const port = runtime->acceptor.local_endpoint().port();
    std::string const capability = platform::random_uuid_hex() + platform::random_uuid_hex();
    runtime->site = { "127.0.0.1:" + std::to_string(port), capability };
    runtime->do_accept();
    for (unsigned i = 0; i < thread_count; ++i)
        runtime->threads.emplace_back([context = &runtime->context] { context->run(); });
    return std::unique_ptr<MediaServer>(new MediaServer(std::move(runtime), port, capability));
}

MediaServer::MediaServer(std::unique_ptr<Runtime> runtime, std::uint16_t port, std::string const& capability)
    : m_runtime(std::move(runtime))
    , m_port(port)
    , m_origin("http://127.0.0.1:" + std::to_string(port))
    , m_base_url(m_origin + "/" + capability + "/")
{
}

MediaServer::~MediaServer()
{
    m_runtime->context.stop();
    for (auto& thread : m_runtime->threads)
        thread.join();
}

}

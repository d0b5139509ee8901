#include "server/mcp_server.h"

// The only translation unit that sees Boost.Beast: it compiles slowly, and
// everything a request means lives in mcp_handler.cpp instead.

#include "protocol/tool_catalog.h"
#include "server/mcp_handler.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = beast::error_code;

namespace {

// A client may sit this long between requests, or take this long to send
// one, before its connection is closed.
constexpr auto read_timeout = std::chrono::seconds(60);
constexpr auto write_timeout = std::chrono::seconds(60);
// After refusing a body we keep reading (and discarding) for a moment, so
// the client sees our answer instead of a reset connection.
constexpr auto drain_timeout = std::chrono::seconds(5);
constexpr std::size_t drain_limit = 16 * 1024 * 1024;
constexpr std::uint32_t header_limit = 64 * 1024;

unsigned io_thread_count()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
}

unsigned blocking_thread_count()
{
    return std::max(32u, 4 * std::thread::hardware_concurrency());
}

class Session;

using RequestParser = http::request_parser<http::string_body>;

void limit(RequestParser& parser)
{
    parser.header_limit(header_limit);
    parser.body_limit(max_body_bytes);
}

// The answer to a request that could not be read, or none when the client
// vanished or went silent (nothing to answer).
std::optional<HttpResponse> read_failure_answer(ErrorCode ec)
{
    if (ec == http::error::body_limit)
        return body_too_large_response();
    bool const http_error = ec.category() == make_error_code(http::error::end_of_stream).category();
    if (http_error && ec != http::error::end_of_stream && ec != http::error::partial_message)
        return bad_request_response();
    return std::nullopt;
}

}

// Each I/O thread runs a loop of its own and owns the connections handed to
// it, so a request and its answer stay on one thread: with one shared loop
// every step of a keep-alive exchange could wake a different thread, which
// costs more than the work itself.
struct McpServer::Runtime {
    Runtime()
        : blocking(blocking_thread_count())
        , loops(make_loops())
        , acceptor(*loops.front())
    {
        for (auto& loop : loops)
            keep_running.push_back(asio::make_work_guard(*loop));
    }

    static std::vector<std::unique_ptr<asio::io_context>> make_loops()
    {
        std::vector<std::unique_ptr<asio::io_context>> made;
        for (unsigned i = 0; i < io_thread_count(); ++i)
            made.push_back(std::make_unique<asio::io_context>(1));
        return made;
    }

    void stop();
    void do_accept();
    void on_accept(ErrorCode ec, tcp::socket socket);

    asio::thread_pool blocking;
    std::vector<std::unique_ptr<asio::io_context>> loops;
    // Idle loops wait for connections until the server stops.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
    std::size_t next_loop { 0 };
    tcp::acceptor acceptor;
    ServerState state;
    std::vector<std::thread> io_threads;
    std::atomic<bool> stopping { false };
    bool stopped { false };

    std::mutex sessions_mutex;
    std::list<std::weak_ptr<Session>> sessions;
};

namespace {

HttpRequest to_request(http::request<http::string_body>& message)
{
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (auto const& field : message)
        request.headers.push_back({ std::string(field.name_string()), std::string(field.value()) });
    request.body = std::move(message.body());
    return request;
}

enum class BodyWanted {
    Yes,
    No, // an answer to HEAD: the length is told, the bytes are not sent
};

http::response<http::string_body> to_message(HttpResponse response, unsigned version, bool keep_alive, BodyWanted body_wanted)
{
    http::response<http::string_body> message { static_cast<http::status>(response.status), version };
    for (auto& header : response.headers)
        message.set(header.name, header.value);
    message.keep_alive(keep_alive);
    if (body_wanted == BodyWanted::No) {
        message.content_length(response.body.size());
        return message;
    }
    message.body() = std::move(response.body);
    message.prepare_payload();
    return message;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, McpServer::Runtime& runtime)
        : m_stream(std::move(socket))
        , m_runtime(runtime)
    {
    }

    void run()
    {
        asio::dispatch(m_stream.get_executor(), beast::bind_front_handler(&Session::do_read_header, shared_from_this()));
    }

    // From the runtime's stop: a connection waiting for its next request
    // is closed now; one with a request in progress finishes it first.
    void stop_when_idle()
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] {
            if (self->m_phase == Phase::Idle || self->m_phase == Phase::Draining)
                self->close();
        });
    }

private:
    enum class Phase {
        Idle,
        Reading,
        Working,
        Writing,
        Draining,
        Closed,
    };

    void do_read_header()
    {
        if (m_runtime.stopping.load()) {
            close();
            return;
        }
        m_phase = Phase::Idle;
        m_parser.emplace();
        limit(*m_parser);
        m_stream.expires_after(read_timeout);
        http::async_read_header(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&Session::on_read_header, shared_from_this()));
    }

    void on_read_header(ErrorCode ec, std::size_t)
    {
        if (ec)
            return fail_read(ec);
        m_phase = Phase::Reading;
        auto const& header = m_parser->get();
        if (beast::iequals(header[http::field::expect], "100-continue")) {
            auto self = shared_from_this();
            auto continue_message = std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
            m_stream.expires_after(write_timeout);
            http::async_write(m_stream, *continue_message, [self, continue_message](ErrorCode write_ec, std::size_t) {
                if (write_ec)
                    return self->close();
                self->do_read_body();
            });
            return;
        }
        do_read_body();
    }

    void do_read_body()
    {
        m_stream.expires_after(read_timeout);
        http::async_read(m_stream, m_buffer, *m_parser, beast::bind_front_handler(&Session::on_read_body, shared_from_this()));
    }

    void on_read_body(ErrorCode ec, std::size_t)
    {
        if (ec)
            return fail_read(ec);
        auto message = m_parser->release();
        m_version = message.version();
        m_keep_alive = message.keep_alive();
        m_body_wanted = message.method() == http::verb::head ? BodyWanted::No : BodyWanted::Yes;
        auto request = to_request(message);

        if (auto routed = route_request(request))
            return send(std::move(*routed));
        if (request.method != "POST")
            return send(handle_mcp_other(m_runtime.state, request));

        auto prepared = prepare_mcp_post(m_runtime.state, request);
        if (auto* response = std::get_if<HttpResponse>(&prepared))
            return send(std::move(*response));
        auto& body = std::get<json::Value>(prepared);
        if (may_run_tool(body))
            return run_job(std::move(body));
        send(answer_now(body));
    }

    HttpResponse answer_now(json::Value const& body) const
    {
        auto const& state = m_runtime.state;
        try {
            return answer_mcp_post(body, handle_body_text(body, *state.bridge, *state.tools), JobOutcome::Finished);
        } catch (...) {
            return answer_mcp_post(body, std::optional<std::string>(), JobOutcome::Escaped);
        }
    }

    // The JSON-RPC work goes to the blocking pool; the I/O thread is free
    // meanwhile. The work guard keeps the I/O loop alive until the answer
    // is back, also while the server is stopping.
    void run_job(json::Value body)
    {
        m_phase = Phase::Working;
        auto guard = asio::make_work_guard(m_stream.get_executor());
        asio::post(m_runtime.blocking, [self = shared_from_this(), body = std::move(body), guard = std::move(guard)]() mutable {
            auto const& state = self->m_runtime.state;
            std::optional<std::string> reply;
            auto outcome = JobOutcome::Finished;
            try {
                reply = handle_body_text(body, *state.bridge, *state.tools);
            } catch (...) {
                outcome = JobOutcome::Escaped;
            }
            auto response = answer_mcp_post(body, std::move(reply), outcome);
            asio::post(self->m_stream.get_executor(), [self, response = std::move(response), guard = std::move(guard)]() mutable {
                self->send(std::move(response));
                guard.reset();
            });
        });
    }

    void fail_read(ErrorCode ec)
    {
        // A malformed request is answered; a vanished or silent client is not.
        if (auto answer = read_failure_answer(ec))
            return refuse(std::move(*answer));
        close();
    }

    void send(HttpResponse response)
    {
        if (m_phase == Phase::Closed)
            return;
        bool const keep_alive = m_keep_alive && !m_runtime.stopping.load();
        m_phase = Phase::Writing;
        m_response.emplace(to_message(std::move(response), m_version, keep_alive, m_body_wanted));
        m_stream.expires_after(write_timeout);
        http::async_write(m_stream, *m_response, beast::bind_front_handler(&Session::on_write, shared_from_this(), keep_alive));
    }

    void on_write(bool keep_alive, ErrorCode ec, std::size_t)
    {
        m_response.reset();
        if (ec || !keep_alive)
            return close();
        do_read_header();
    }

    // Answers and closes a connection whose request could not be taken,
    // reading away what the client still sends so it gets to see the answer.
    void refuse(HttpResponse response)
    {
        m_phase = Phase::Writing;
        m_response.emplace(to_message(std::move(response), m_parser ? m_parser->get().version() : 11, false, BodyWanted::Yes));
        m_stream.expires_after(write_timeout);
        http::async_write(m_stream, *m_response, [self = shared_from_this()](ErrorCode ec, std::size_t) {
            self->m_response.reset();
            if (ec)
                return self->close();
            ErrorCode ignored;
            self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->m_phase = Phase::Draining;
            self->m_drained = 0;
            self->m_stream.expires_after(drain_timeout);
            self->do_drain();
        });
    }

    void do_drain()
    {
        m_stream.async_read_some(asio::buffer(m_drain_buffer), [self = shared_from_this()](ErrorCode ec, std::size_t bytes) {
            self->m_drained += bytes;
            if (ec || self->m_drained > drain_limit)
                return self->close();
            self->do_drain();
        });
    }

    void close()
    {
        if (m_phase == Phase::Closed)
            return;
        m_phase = Phase::Closed;
        ErrorCode ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    McpServer::Runtime& m_runtime;
    beast::flat_buffer m_buffer;
    std::optional<RequestParser> m_parser;
    std::optional<http::response<http::string_body>> m_response;
    std::array<char, 16 * 1024> m_drain_buffer {};
    std::size_t m_drained { 0 };
    unsigned m_version { 11 };
    bool m_keep_alive { false };
    BodyWanted m_body_wanted { BodyWanted::Yes };
    Phase m_phase { Phase::Idle };
};

}

void McpServer::Runtime::do_accept()
{
    auto& loop = *loops[next_loop++ % loops.size()];
    acceptor.async_accept(loop, [this](ErrorCode ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
}

void McpServer::Runtime::on_accept(ErrorCode ec, tcp::socket socket)
{
    if (stopping.load() || ec == asio::error::operation_aborted)
        return;
    if (!ec) {
        // Answers are small and the client waits for each: send at once.
        ErrorCode ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto session = std::make_shared<Session>(std::move(socket), *this);
        {
            std::lock_guard lock(sessions_mutex);
            sessions.remove_if([](auto const& weak) { return weak.expired(); });
            sessions.push_back(session);
        }
        session->run();
    }
    // A failed accept (say, out of descriptors) must not end the server.
    do_accept();
}

void McpServer::Runtime::stop()
{
    if (stopped)
        return;
    stopped = true;
    asio::post(acceptor.get_executor(), [this] {
        stopping.store(true);
        ErrorCode ignored;
        acceptor.close(ignored);
        std::lock_guard lock(sessions_mutex);
        for (auto const& weak : sessions) {
            if (auto session = weak.lock())
                session->stop_when_idle();
        }
        // Each loop now ends once its last connection has.
        for (auto& guard : keep_running)
            guard.reset();
    });
    for (auto& thread : io_threads)
        thread.join();
    io_threads.clear();
    blocking.join();
}

McpServer::McpServer(std::unique_ptr<Runtime> runtime, std::uint16_t port)
    : m_runtime(std::move(runtime))
    , m_url("http://127.0.0.1:" + std::to_string(port) + "/mcp")
    , m_port(port)
{
}

McpServer::McpServer(McpServer&&) noexcept = default;

McpServer& McpServer::operator=(McpServer&& other) noexcept
{
    if (this == &other)
        return *this;
    shutdown();
    m_runtime = std::move(other.m_runtime);
    m_url = std::move(other.m_url);
    m_port = other.m_port;
    return *this;
}

McpServer::~McpServer()
{
    shutdown();
}

void McpServer::shutdown()
{
    if (m_runtime)
        m_runtime->stop();
}

std::optional<HttpResponse> answer_request_bytes(ServerState const& state, std::string_view bytes)
{
    RequestParser parser;
    limit(parser);
    parser.eager(true);
    ErrorCode ec;
    std::size_t used = 0;
    while (!ec && used < bytes.size() && !parser.is_done()) {
        auto const taken = parser.put(asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        if (taken == 0 && !ec)
            break;
        used += taken;
    }
    if (ec == http::error::need_more)
        return std::nullopt;
    if (ec)
        return read_failure_answer(ec);
    if (!parser.is_done())
        return std::nullopt;
    auto message = parser.release();
    return handle_request(state, to_request(message));
}

namespace {

ErrorCode bind_listener(tcp::acceptor& acceptor, std::uint16_t port)
{
    ErrorCode ec;
    if (acceptor.is_open())
        acceptor.close(ec);
    tcp::endpoint const endpoint { asio::ip::address_v4::loopback(), port };
    acceptor.open(endpoint.protocol(), ec);
    if (ec)
        return ec;
    // Lets a restarted app take its port back while old connections linger;
    // on Linux this never lets two listeners share a port.
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (ec)
        return ec;
    acceptor.bind(endpoint, ec);
    if (ec)
        return ec;
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
    return ec;
}

}

Expected<McpServer, ServerError> run_mcp_server(ServerConfig config)
{
    auto runtime = std::make_unique<McpServer::Runtime>();

    auto ec = bind_listener(runtime->acceptor, config.port);
    if (ec == asio::error::address_in_use && config.port != 0)
        ec = bind_listener(runtime->acceptor, 0);
    if (ec)
        return ServerError { ec.message() };

    auto const bound = runtime->acceptor.local_endpoint(ec);
    if (ec)
        return ServerError { ec.message() };

    runtime->state.token = std::move(config.token);
    runtime->state.bridge = std::move(config.bridge);
    runtime->state.tools = config.tools ? std::move(config.tools) : empty_tool_catalog();
    runtime->state.port = bound.port();

    runtime->do_accept();
    for (auto& loop : runtime->loops)
        runtime->io_threads.emplace_back([io = loop.get()] { io->run(); });

    return McpServer(std::move(runtime), bound.port());
}

}

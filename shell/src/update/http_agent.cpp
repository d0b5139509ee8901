#include "update/http_agent.h"

#include "util/utf8.h"

#include <chrono>
#include <limits>
#include <utility>

namespace tarnwick::update {

namespace {

using platform::HttpError;
using platform::HttpErrorKind;

platform::HttpClientOptions options_of(std::uint64_t time_limit_seconds, std::optional<std::string> ca_file,
    platform::Redirects redirects)
{
    // Whole seconds; the client reads 0 as "no limit", so a limit of 0 is
    // the shortest one it knows.
    using milliseconds = std::chrono::milliseconds;
    auto const most = static_cast<std::uint64_t>(std::numeric_limits<milliseconds::rep>::max() / 1000);
    milliseconds const limit = time_limit_seconds == 0 ? milliseconds(1)
        : time_limit_seconds > most                    ? milliseconds::max()
                                                       : milliseconds(time_limit_seconds * 1000);
    return platform::HttpClientOptions {
        .user_agent = std::string(http_user_agent),
        .timeout = limit,
        .redirects = redirects,
        .ca_bundle = std::move(ca_file).value_or(""),
    };
}

bool is_good(long status)
{
    return status >= 200 && status <= 299;
}

// The body had begun when the final answer's head was in: a redirect that
// was refused is no answer.
HttpFailureStage stage_of(HttpError const& error)
{
    if (error.kind == HttpErrorKind::BodyTooLarge || error.kind == HttpErrorKind::Sink)
        return HttpFailureStage::Body;
    if (error.status && !(*error.status >= 300 && *error.status <= 399))
        return HttpFailureStage::Body;
    return HttpFailureStage::NoAnswer;
}

std::string over_limit(std::uint64_t max_body)
{
    return "the answer is longer than " + std::to_string(max_body) + " bytes";
}

class CallbackSink final : public platform::BodySink {
public:
    explicit CallbackSink(std::function<bool(std::string_view)> const& deliver)
        : m_deliver(deliver)
    {
    }

    Expected<void, std::string> begin(long) override { return {}; }

    Expected<void, std::string> write(std::string_view bytes) override
    {
        if (!m_deliver(bytes))
            return std::string("the download was stopped");
        return {};
    }

private:
    std::function<bool(std::string_view)> const& m_deliver;
};

// The body of a good answer into a file, its first `max_body` bytes kept
// when it is longer.
class CappedFileSink final : public platform::BodySink {
public:
    CappedFileSink(std::string const& path, std::uint64_t max_body)
        : m_file(path)
        , m_max_body(max_body)
    {
    }

    Expected<void, std::string> begin(long status) override
    {
        m_good = is_good(status);
        return m_file.begin(status);
    }

    Expected<void, std::string> write(std::string_view bytes) override
    {
        if (!m_good)
            return m_file.write(bytes);
        std::uint64_t const room = m_max_body - m_received;
        bool const over = bytes.size() > room;
        auto written = m_file.write(over ? bytes.substr(0, static_cast<std::size_t>(room)) : bytes);
        if (!written.ok()) {
            m_failure = HttpFailure { written.error(), HttpFailureStage::WriteFile };
            return written;
        }
        m_received += over ? room : bytes.size();
        if (over) {
            m_failure = HttpFailure { over_limit(m_max_body), HttpFailureStage::Body };
            return m_failure->message;
        }
        return {};
    }

    // Why the sink refused, when it did.
    std::optional<HttpFailure> const& failure() const { return m_failure; }

    bool opened() const { return m_file.opened(); }

private:
    platform::FileBodySink m_file;
    std::uint64_t m_max_body;
    std::uint64_t m_received { 0 };
    bool m_good { false };
    std::optional<HttpFailure> m_failure;
};

platform::HttpRequest get_of(std::string const& url)
{
    platform::HttpRequest request;
    request.url = url;
    return request;
}

}

HttpAgent::HttpAgent(std::uint64_t time_limit_seconds, std::optional<std::string> ca_file, platform::Redirects redirects)
    : m_client(options_of(time_limit_seconds, std::move(ca_file), redirects))
{
}

Expected<long, HttpFailure> HttpAgent::get_streamed(std::string const& url, std::function<bool(std::string_view)> const& sink)
{
    CallbackSink delivery(sink);
    auto request = get_of(url);
    request.sink = &delivery;
    auto answered = m_client.send(request);
    if (!answered.ok())
        return HttpFailure { answered.error().message, stage_of(answered.error()) };
    return answered.value().status;
}

Expected<HttpAnswer, HttpFailure> HttpAgent::get(std::string const& url)
{
    auto answered = m_client.send(get_of(url));
    if (!answered.ok())
        return HttpFailure { answered.error().message, stage_of(answered.error()) };
    return HttpAnswer { answered.value().status, std::move(answered.value().body) };
}

Expected<HttpAnswer, HttpFailure> HttpAgent::get_text(std::string const& url, std::uint64_t max_body)
{
    auto request = get_of(url);
    request.max_body_bytes = max_body;
    auto answered = m_client.send(request);
    if (!answered.ok()) {
        auto const& error = answered.error();
        // Only a good answer's body is held to the limit.
        if (error.kind == HttpErrorKind::BodyTooLarge && error.status && !is_good(*error.status))
            return HttpAnswer { *error.status, {} };
        if (error.kind == HttpErrorKind::BodyTooLarge)
            return HttpFailure { over_limit(max_body), HttpFailureStage::Body };
        return HttpFailure { error.message, stage_of(error) };
    }
    long const status = answered.value().status;
    if (!is_good(status))
        return HttpAnswer { status, {} };
    std::string& body = answered.value().body;
    if (!utf8::is_valid(body))
        return HttpFailure { "stream did not contain valid UTF-8", HttpFailureStage::Body };
    return HttpAnswer { status, std::move(body) };
}

Expected<long, HttpFailure> HttpAgent::get_to_file(std::string const& url, std::string const& path, std::uint64_t max_body)
{
    CappedFileSink file(path, max_body);
    auto request = get_of(url);
    request.sink = &file;
    auto answered = m_client.send(request);
    if (!answered.ok()) {
        auto const& error = answered.error();
        if (error.kind == HttpErrorKind::Sink) {
            if (file.failure())
                return *file.failure();
            if (!file.opened())
                return HttpFailure { error.message, HttpFailureStage::CreateFile };
            return HttpFailure { error.message, HttpFailureStage::WriteFile };
        }
        return HttpFailure { error.message, stage_of(error) };
    }
    return answered.value().status;
}

HttpAgent http_agent(std::uint64_t time_limit_seconds)
{
    return HttpAgent(time_limit_seconds);
}

HttpAgent secure_http_agent(std::uint64_t time_limit_seconds)
{
    return HttpAgent(time_limit_seconds, std::nullopt, platform::Redirects::FollowSecure);
}

}

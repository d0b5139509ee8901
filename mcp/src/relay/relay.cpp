#include "relay/relay.h"

#include "config/config_files.h"
#include "config/endpoint_file.h"
#include "protocol/message_handler.h"
#include "relay/status_text.h"
#include "util/white_space.h"

#include <csignal>
#include <unistd.h>
#include <utility>

namespace tarnwick::mcp {

namespace {

// A request is an object with both `id` and `method`; only requests get
// an answer of the relay's own making.
std::optional<json::Value> reply_id(json::Value const& message)
{
    if (!message.is_object())
        return std::nullopt;
    auto const* id = message.find("id");
    if (!id || !message.find("method"))
        return std::nullopt;
    return *id;
}

// The endpoint refuses some requests before it has read them (a wrong
// token), so its error carries id null; a client matches answers by id and
// would wait for ever, so the relay, which has read the line, puts its id in.
json::Value with_reply_id(json::Value answer, std::optional<json::Value> id)
{
    if (!id || !answer.is_object() || !answer.find("error"))
        return answer;
    auto* answered = answer.find("id");
    if (answered && !answered->is_null())
        return answer;
    answer.set("id", std::move(*id));
    return answer;
}

std::optional<json::Value> error_for(std::optional<json::Value> id, std::string_view message)
{
    if (!id)
        return std::nullopt;
    return relay_error(std::move(*id), message);
}

}

json::Value relay_error(json::Value id, std::string_view message)
{
    return rpc_error(std::move(id), rpc_code::application_error, message);
}

std::optional<json::Value> relay_line(std::string_view line, std::filesystem::path const& config_folder, HttpPoster& poster)
{
    if (trim_white_space(line).empty())
        return std::nullopt;

    auto const endpoint = config::read_endpoint_file(config_folder);

    auto parsed = json::parse(line);
    if (!parsed.ok())
        return rpc_error(json::Value(), rpc_code::parse_error, "the line is not JSON");
    auto id = reply_id(parsed.value());

    if (!endpoint)
        return error_for(std::move(id), relay_not_running_message);

    auto answer = poster.post(endpoint->url, endpoint->token, line);
    if (!answer.ok())
        return error_for(std::move(id), relay_not_running_message);
    if (answer->status == 202)
        return std::nullopt;

    auto body = json::parse(answer->body);
    if (body.ok())
        return with_reply_id(std::move(body.value()), std::move(id));
    return error_for(std::move(id), "Tarnwick Ossel answered " + status_text(answer->status) + " without JSON");
}

Expected<void, StreamError> run_relay(int input_fd, int output_fd, std::filesystem::path const& config_folder, HttpPoster& poster)
{
    LineReader reader(input_fd);
    for (;;) {
        auto line = reader.next();
        if (!line.ok())
            return line.error();
        if (!line.value())
            return {};
        auto output = relay_line(*line.value(), config_folder, poster);
        if (!output)
            continue;
        // One line per answer, however the endpoint formatted it.
        std::string text = json::write(output->canonical());
        text += '\n';
        auto written = write_all(output_fd, text);
        if (!written.ok())
            return written.error();
    }
}

Expected<void, StreamError> run_mcp_relay()
{
    auto const config_folder = config::config_dir();
    // A client that closes our standard output must give us a write error
    // to report, not a silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    auto poster = make_http_poster();
    if (!poster.ok())
        return StreamError { poster.error().message };
    return run_relay(STDIN_FILENO, STDOUT_FILENO, config_folder, *poster.value());
}

}

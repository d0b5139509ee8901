#pragma once

// The `mcp` mode: an agent's client starts the executable as its stdio MCP
// server, and every line it writes is forwarded to the running app's
// endpoint as one POST; every answer comes back as one line. The endpoint
// file is read again for every line, so the relay follows the app as it
// starts, stops or moves to another port.

#include "json/json.h"
#include "relay/http_poster.h"
#include "relay/line_reader.h"
#include "util/expected.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick::mcp {

inline constexpr std::string_view relay_not_running_message = "Tarnwick Ossel is not running. Open the app (and a project folder in it), then try again.";

// {"error":{"code":-32000,"message"},"id","jsonrpc":"2.0"}.
[[nodiscard]] json::Value relay_error(json::Value id, std::string_view message);

// What to print for one line (already without its line ending), or
// nothing. Never fails: every problem becomes an error reply or silence.
[[nodiscard]] std::optional<json::Value> relay_line(std::string_view line, std::filesystem::path const& config_folder, HttpPoster& poster);

// Forwards lines from `input_fd` to the endpoint and answers on
// `output_fd`, one after another, until the input ends. Fails only when
// reading the input (or its UTF-8) or writing the output fails.
[[nodiscard]] Expected<void, StreamError> run_relay(int input_fd, int output_fd, std::filesystem::path const& config_folder, HttpPoster& poster);

// The whole `mcp` mode over standard input and output.
[[nodiscard]] Expected<void, StreamError> run_mcp_relay();

}

#pragma once

// `mcp.json`: where the running desktop application's endpoint listens and
// the bearer token it wants. Written when the endpoint listens, read by the
// relay for every line, removed at exit.

#include "config/file_error.h"
#include "json/record.h"
#include "util/expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::config {

// The endpoint record of `mcp.json`: the URL the endpoint listens on and
// its bearer token.
struct Endpoint {
    std::string url;
    std::string token;
    friend bool operator==(Endpoint const&, Endpoint const&) = default;

    static constexpr std::string_view NAME = "Endpoint";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("url", Presence::Required, &Endpoint::url),
            json::field("token", Presence::Required, &Endpoint::token));
    }
};

// The exact text of `mcp.json`: "{\n  \"url\": …,\n  \"token\": …\n}",
// no line feed after the brace.
[[nodiscard]] std::string endpoint_text(Endpoint const& endpoint);

// Reads an endpoint from text: one JSON value with white space around it,
// an object with `url` and `token` texts (other keys ignored, a repeated
// `url` or `token` refused) or the two-element array [url, token].
// Anything else is std::nullopt.
[[nodiscard]] std::optional<Endpoint> parse_endpoint(std::string_view text);

// `mcp.json` in `config_folder`, read afresh; std::nullopt when it is
// missing, unreadable, not UTF-8 or not an endpoint.
[[nodiscard]] std::optional<Endpoint> read_endpoint_file(std::filesystem::path const& config_folder);

// Writes `mcp.json` (mode 0600, folder created 0700) atomically.
[[nodiscard]] Expected<void, FileError> write_endpoint_file(std::filesystem::path const& config_folder, Endpoint const& endpoint);

// Deletes `mcp.json` from `config_folder` at exit, but only while it still
// holds exactly `ours`: a second running copy that wrote its own endpoint
// keeps it. Every failure, a missing file included, is swallowed.
void remove_endpoint_file(std::filesystem::path const& config_folder, Endpoint const& ours);

}

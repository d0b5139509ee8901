/*
 * Writes, reads and removes the small file that tells other processes where the endpoint listens.
 * One function produces its text, and both the writer and the remover use it, so the remover can
 * recognise its own file by comparing bytes. Reading is more lenient about layout, and turns every
 * failure into an empty optional without a reason.
 */
#include "config/endpoint_file.h"

#include "config/config_files.h"
#include "json/json.h"
#include "util/utf8.h"

#include "file_io.h"
#include "file_system.h"

namespace tarnwick::config {

namespace {

std::filesystem::path endpoint_path(std::filesystem::path const& config_folder)
{
    return config_folder / "mcp.json";
}

}

std::string endpoint_text(Endpoint const& endpoint)
{
    std::string text = "{\n  \"url\": ";
    // The writer adds the quotes and escapes itself, so a quote or backslash in the value cannot
    // break the JSON.
    json::write_string(text, endpoint.url);
    text += ",\n  \"token\": ";
    json::write_string(text, endpoint.token);
    text += "\n}";
    return text;
}

std::optional<Endpoint> parse_endpoint(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return std::nullopt;
    // Members as written, so a repeated `url` or `token` is refused; the
    // array form is exactly the two texts.
    auto endpoint = json::decode<Endpoint>(parsed.value());
    if (!endpoint.ok())
        return std::nullopt;
    return std::move(endpoint).value();
}

std::optional<Endpoint> read_endpoint_file(std::filesystem::path const& config_folder)
{
    auto text = platform::read_file(endpoint_path(config_folder).string());
    if (!text.ok())
        return std::nullopt;
    if (!utf8::is_valid(text.value()))
        return std::nullopt;
    return parse_endpoint(text.value());
}

Expected<void, FileError> write_endpoint_file(std::filesystem::path const& config_folder, Endpoint const& endpoint)
{
    // Private access resets the mode on every write, whatever an existing file had, because the
    // text contains the token.
    return write_file_atomic(endpoint_path(config_folder), endpoint_text(endpoint), FileAccess::Private);
}

void remove_endpoint_file(std::filesystem::path const& config_folder, Endpoint const& ours)
{
    auto path = endpoint_path(config_folder).string();
    auto text = platform::read_file(path);
    // The raw text is compared, not the parsed record: the same url and token in another layout
    // count as someone else's file and stay.
    if (!text.ok() || text.value() != endpoint_text(ours))
        return;
    (void)platform::remove_file(path);
}

}

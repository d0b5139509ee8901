#include "config/endpoint_file.h"

#include "config/config_files.h"
#include "json/json.h"
#include "util/utf8.h"

#include "file_io.h"
#include "file_system.h"

namespace tarnwick::mcp {

namespace {

std::filesystem::path endpoint_path(std::filesystem::path const& config_folder)
{
    return config_folder / "mcp.json";
}

}

std::string endpoint_text(Endpoint const& endpoint)
{
    std::string text = "{\n  \"url\": ";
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
    auto const& value = parsed.value();
    if (value.is_array()) {
        auto const& items = value.as_array();
        if (items.size() != 2 || !items[0].is_string() || !items[1].is_string())
            return std::nullopt;
        return Endpoint { items[0].as_string(), items[1].as_string() };
    }
    if (!value.is_object())
        return std::nullopt;
    std::optional<std::string> url;
    std::optional<std::string> token;
    for (auto const& member : value.as_object()) {
        std::optional<std::string>* slot = nullptr;
        if (member.key == "url")
            slot = &url;
        else if (member.key == "token")
            slot = &token;
        if (!slot)
            continue;
        if (slot->has_value() || !member.value.is_string())
            return std::nullopt;
        *slot = member.value.as_string();
    }
    if (!url || !token)
        return std::nullopt;
    return Endpoint { std::move(*url), std::move(*token) };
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
    return write_file_atomic(endpoint_path(config_folder), endpoint_text(endpoint), FileAccess::Private);
}

void remove_endpoint_file(std::filesystem::path const& config_folder, Endpoint const& ours)
{
    auto path = endpoint_path(config_folder).string();
    auto text = platform::read_file(path);
    if (!text.ok() || text.value() != endpoint_text(ours))
        return;
    (void)platform::remove_file(path);
}

}

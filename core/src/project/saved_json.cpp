#include "project/saved_json.h"

#include "json/decode.h"
#include "json/json.h"

#include <array>

namespace tarnwick {

namespace {

std::optional<std::uint32_t> read_version(json::Value const& value)
{
    auto version = json::read_u32(value);
    if (!version.ok())
        return std::nullopt;
    return version.value();
}

std::optional<Baselines> read_baselines(json::Value const& value)
{
    if (!value.is_object())
        return std::nullopt;
    Baselines baselines;
    for (auto const& member : value.as_object()) {
        if (!member.value.is_string())
            return std::nullopt;
        baselines.insert_or_assign(member.key, member.value.as_string());
    }
    return baselines;
}

std::optional<Saved> read_fields(json::Value const* version, json::Value const* project, json::Value const* baselines)
{
    if (!version || !baselines)
        return std::nullopt;
    Saved saved;
    auto number = read_version(*version);
    if (!number)
        return std::nullopt;
    saved.version = *number;
    if (project) {
        if (!project->is_string())
            return std::nullopt;
        saved.project = project->as_string();
    }
    auto map = read_baselines(*baselines);
    if (!map)
        return std::nullopt;
    saved.baselines = std::move(*map);
    return saved;
}

}

std::optional<Saved> parse_saved(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return std::nullopt;
    auto const& value = parsed.value();
    if (value.is_array()) {
        auto const& items = value.as_array();
        if (items.size() != 3)
            return std::nullopt;
        return read_fields(&items[0], &items[1], &items[2]);
    }
    if (!value.is_object())
        return std::nullopt;
    std::array<json::Value const*, 3> fields {};
    constexpr std::array<std::string_view, 3> saved_keys { "version", "project", "baselines" };
    for (auto const& member : value.as_object()) {
        for (std::size_t i = 0; i < saved_keys.size(); ++i) {
            if (member.key != saved_keys[i])
                continue;
            if (fields[i])
                return std::nullopt;
            fields[i] = &member.value;
        }
    }
    return read_fields(fields[0], fields[1], fields[2]);
}

std::string write_saved_text(Saved const& saved)
{
    json::Value baselines = json::Value::object();
    for (auto const& [path, text] : saved.baselines)
        baselines.push(path, text);
    json::Value object = json::Value::object();
    object.push("version", static_cast<std::uint64_t>(saved.version));
    object.push("project", saved.project);
    object.push("baselines", std::move(baselines));
    return json::write(object, json::Style::Pretty);
}

}

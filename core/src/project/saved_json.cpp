#include "project/saved_json.h"

#include "json/decode.h"
#include "json/record.h"

namespace tarnwick {

json::Result<Baselines> Saved::read_baselines(json::Value const& value)
{
    if (!value.is_object())
        return json::invalid_type(value, "a map");
    Baselines baselines;
    for (auto const& member : value.as_object()) {
        if (!member.value.is_string())
            return json::invalid_type(member.value, "a string");
        baselines.insert_or_assign(member.key, member.value.as_string());
    }
    return baselines;
}

std::optional<Saved> parse_saved(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return std::nullopt;
    // Members as written, so a repeated field is refused; the array form is
    // [version, project, baselines].
    auto saved = json::decode<Saved>(parsed.value());
    if (!saved.ok())
        return std::nullopt;
    return std::move(saved).value();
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

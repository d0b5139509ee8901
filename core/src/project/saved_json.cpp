#include "project/saved_json.h"

#include "json/decode.h"
#include "json/pretty_writer.h"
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
    return write_saved_text(saved.version, saved.project, saved.baselines);
}

std::string write_saved_text(std::uint32_t version, std::string_view project, Baselines const& baselines)
{
    // Written piece by piece: building a whole Value first would copy every
    // baseline once more, on every change of a map that can hold thousands.
    std::size_t expected = 64 + project.size();
    for (auto const& [path, text] : baselines)
        expected += path.size() + text.size() + 16;
    std::string out;
    {
        json::PrettyWriter writer(out, expected);
        writer.begin_object();
        writer.key("version");
        writer.number(static_cast<std::uint64_t>(version));
        writer.key("project");
        writer.string(project);
        writer.key("baselines");
        writer.begin_object();
        for (auto const& [path, text] : baselines) {
            writer.key(path);
            writer.string(text);
        }
        writer.end_object();
        writer.end_object();
    }
    return out;
}

}

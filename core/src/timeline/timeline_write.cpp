#include "timeline/timeline_json.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace tarnwick {

namespace {

enum class Form { Text, Value };

bool is_own_key(std::string_view key, std::initializer_list<std::string_view> own)
{
    for (auto name : own) {
        if (key == name)
            return true;
    }
    return false;
}

void add_optional_text(json::Value& object, std::string_view key, std::optional<std::string> const& text)
{
    if (text)
        object.push(std::string(key), json::Value(*text));
}

// The text form skips an unknown key that repeats an own key: written twice,
// the later copy would win on the next load and could, as "version" or
// "type", make the whole file unreadable. The value form lets it replace the
// own value, which is what a reader of that form sees anyway.
void add_extra(json::Value& object, Extra const& extra, Form form, std::initializer_list<std::string_view> own)
{
    for (auto const& [key, value] : extra) {
        if (form == Form::Text && is_own_key(key, own))
            continue;
        object.push(key, value.canonical());
    }
}

json::Value option_value(MediaOption const& option, Form form)
{
    auto object = json::Value::object();
    object.push("id", json::Value(option.id));
    object.push("path", json::Value(option.path));
    add_optional_text(object, "label", option.label);
    add_optional_text(object, "prompt", option.prompt);
    add_optional_text(object, "model", option.model);
    add_extra(object, option.extra, form, { "id", "path", "label", "prompt", "model" });
    return object;
}

json::Value float_or_null(double value)
{
    if (!std::isfinite(value))
        return json::Value();
    return json::Value(value);
}

json::Value part_value(Part const& part, Form form)
{
    auto object = json::Value::object();
    object.push("id", json::Value(part.id));
    object.push("name", json::Value(part.name));
    auto options = json::Value::array();
    for (auto const& option : part.options)
        options.push(option_value(option, form));
    object.push("options", std::move(options));
    add_optional_text(object, "selectedOptionId", part.selected_option_id);
    if (part.trim_start)
        object.push("trimStart", float_or_null(*part.trim_start));
    if (part.continues)
        object.push("continues", json::Value(true));
    add_extra(object, part.extra, form, { "id", "name", "options", "selectedOptionId", "trimStart", "continues" });
    return object;
}

json::Value duration_value(double duration, Form form)
{
    // Null would make the saved file unreadable ("duration" must be a
    // number), and a non-finite length plays as no time at all.
    if (form == Form::Text && !std::isfinite(duration))
        return json::Value(0.0);
    return float_or_null(duration);
}

json::Value scene_value(Scene const& scene, Form form)
{
    auto object = json::Value::object();
    object.push("id", json::Value(scene.id));
    add_optional_text(object, "title", scene.title);
    add_optional_text(object, "script", scene.script);
    add_optional_text(object, "notes", scene.notes);
    object.push("duration", duration_value(scene.duration, form));
    auto parts = json::Value::array();
    for (auto const& part : scene.parts)
        parts.push(part_value(part, form));
    object.push("parts", std::move(parts));
    add_extra(object, scene.extra, form, { "id", "title", "script", "notes", "duration", "parts" });
    return object;
}

json::Value timeline_value(Timeline const& timeline, Form form)
{
    auto object = json::Value::object();
    // A saved document is always a current one: another type or version
    // would make the loader refuse or misroute the file.
    if (form == Form::Text) {
        object.push("type", json::Value("timeline"));
        object.push("version", json::Value(static_cast<std::uint64_t>(TIMELINE_VERSION)));
    } else {
        object.push("type", json::Value(timeline.type));
        object.push("version", json::Value(static_cast<std::uint64_t>(timeline.version)));
    }
    object.push("id", json::Value(timeline.id));
    auto scenes = json::Value::array();
    for (auto const& scene : timeline.scenes)
        scenes.push(scene_value(scene, form));
    object.push("scenes", std::move(scenes));
    add_extra(object, timeline.extra, form, { "type", "version", "id", "scenes" });
    return object;
}

}

std::string write_timeline_json(Timeline const& timeline)
{
    std::string text = json::write(timeline_value(timeline, Form::Text), json::Style::Pretty);
    text.push_back('\n');
    return text;
}

json::Value timeline_to_json(Timeline const& timeline)
{
    return timeline_value(timeline, Form::Value).canonical();
}

}

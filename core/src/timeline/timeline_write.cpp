#include "timeline/timeline_json.h"

#include "json/pretty_writer.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace tarnwick {

namespace {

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

// The value form lets an unknown key that repeats an own key replace the
// own value, which is what a reader of that form sees anyway.
void add_extra(json::Value& object, Extra const& extra)
{
    for (auto const& [key, value] : extra)
        object.push(key, value.canonical());
}

json::Value option_value(MediaOption const& option)
{
    auto object = json::Value::object();
    object.push("id", json::Value(option.id));
    object.push("path", json::Value(option.path));
    add_optional_text(object, "label", option.label);
    add_optional_text(object, "prompt", option.prompt);
    add_optional_text(object, "model", option.model);
    add_extra(object, option.extra);
    return object;
}

json::Value float_or_null(double value)
{
    if (!std::isfinite(value))
        return json::Value();
    return json::Value(value);
}

json::Value part_value(Part const& part)
{
    auto object = json::Value::object();
    object.push("id", json::Value(part.id));
    object.push("name", json::Value(part.name));
    auto options = json::Value::array();
    for (auto const& option : part.options)
        options.push(option_value(option));
    object.push("options", std::move(options));
    add_optional_text(object, "selectedOptionId", part.selected_option_id);
    if (part.trim_start)
        object.push("trimStart", float_or_null(*part.trim_start));
    if (part.continues)
        object.push("continues", json::Value(true));
    add_extra(object, part.extra);
    return object;
}

json::Value scene_value(Scene const& scene)
{
    auto object = json::Value::object();
    object.push("id", json::Value(scene.id));
    add_optional_text(object, "title", scene.title);
    add_optional_text(object, "script", scene.script);
    add_optional_text(object, "notes", scene.notes);
    object.push("duration", float_or_null(scene.duration));
    auto parts = json::Value::array();
    for (auto const& part : scene.parts)
        parts.push(part_value(part));
    object.push("parts", std::move(parts));
    add_extra(object, scene.extra);
    return object;
}

json::Value timeline_value(Timeline const& timeline)
{
    auto object = json::Value::object();
    object.push("type", json::Value(timeline.type));
    object.push("version", json::Value(static_cast<std::uint64_t>(timeline.version)));
    object.push("id", json::Value(timeline.id));
    auto scenes = json::Value::array();
    for (auto const& scene : timeline.scenes)
        scenes.push(scene_value(scene));
    object.push("scenes", std::move(scenes));
    add_extra(object, timeline.extra);
    return object;
}

// Close to the written length, so the text is laid out once instead of
// growing through copies: each member costs its indent, key, quotes and
// punctuation besides its value, each record the lines of its braces and of
// the closing bracket of its list. Unknown keys are guessed small.
class Length {
public:
    std::size_t timeline(Timeline const& timeline)
    {
        std::size_t total = 64 + timeline.id.size() + extra(timeline.extra, 1);
        for (auto const& scene : timeline.scenes) {
            total += 24 + field(3, 2, scene.id.size()) + optional(3, 5, scene.title) + optional(3, 6, scene.script)
                + optional(3, 5, scene.notes) + field(3, 8, 24) + field(3, 5, 2) + extra(scene.extra, 3);
            for (auto const& part : scene.parts) {
                total += 34 + field(5, 2, part.id.size()) + field(5, 4, part.name.size()) + field(5, 7, 2)
                    + optional(5, 16, part.selected_option_id) + (part.trim_start ? field(5, 9, 24) : 0)
                    + (part.continues ? field(5, 9, 4) : 0) + extra(part.extra, 5);
                for (auto const& option : part.options)
                    total += 30 + field(7, 2, option.id.size()) + field(7, 4, option.path.size())
                        + optional(7, 5, option.label) + optional(7, 6, option.prompt) + optional(7, 5, option.model)
                        + extra(option.extra, 7);
            }
        }
        return total;
    }

private:
    static std::size_t field(std::size_t depth, std::size_t key, std::size_t value)
    {
        return depth * 2 + key + value + 8;
    }
    static std::size_t optional(std::size_t depth, std::size_t key, std::optional<std::string> const& value)
    {
        return value ? field(depth, key, value->size()) : 0;
    }
    static std::size_t extra(Extra const& extra, std::size_t depth)
    {
        std::size_t total = 0;
        for (auto const& [key, value] : extra)
            total += field(depth, key.size(), 32);
        return total;
    }
};

// The document text is written straight from the records.
class TextWriter {
public:
    TextWriter(std::string& out, std::size_t expected)
        : m_out(out, expected)
    {
    }

    void timeline(Timeline const& timeline)
    {
        m_out.begin_object();
        // A saved document is always a current one: another type or version
        // would make the loader refuse or misroute the file.
        m_out.key("type");
        m_out.string("timeline");
        m_out.key("version");
        m_out.number(static_cast<std::uint64_t>(TIMELINE_VERSION));
        m_out.key("id");
        m_out.string(timeline.id);
        list("scenes", timeline.scenes, &TextWriter::scene);
        extra(timeline.extra, { "type", "version", "id", "scenes" });
        m_out.end_object();
    }

private:
    void scene(Scene const& scene)
    {
        m_out.begin_object();
        text("id", scene.id);
        optional_text("title", scene.title);
        optional_text("script", scene.script);
        optional_text("notes", scene.notes);
        // Null would make the saved file unreadable ("duration" must be a
        // number), and a non-finite length plays as no time at all.
        m_out.key("duration");
        m_out.number(std::isfinite(scene.duration) ? scene.duration : 0.0);
        list("parts", scene.parts, &TextWriter::part);
        extra(scene.extra, { "id", "title", "script", "notes", "duration", "parts" });
        m_out.end_object();
    }

    void part(Part const& part)
    {
        m_out.begin_object();
        text("id", part.id);
        text("name", part.name);
        list("options", part.options, &TextWriter::option);
        optional_text("selectedOptionId", part.selected_option_id);
        if (part.trim_start) {
            m_out.key("trimStart");
            m_out.number(*part.trim_start);
        }
        if (part.continues) {
            m_out.key("continues");
            m_out.boolean(true);
        }
        extra(part.extra, { "id", "name", "options", "selectedOptionId", "trimStart", "continues" });
        m_out.end_object();
    }

    void option(MediaOption const& option)
    {
        m_out.begin_object();
        text("id", option.id);
        text("path", option.path);
        optional_text("label", option.label);
        optional_text("prompt", option.prompt);
        optional_text("model", option.model);
        extra(option.extra, { "id", "path", "label", "prompt", "model" });
        m_out.end_object();
    }

    template<typename Record>
    void list(std::string_view key, std::vector<Record> const& records, void (TextWriter::*write)(Record const&))
    {
        m_out.key(key);
        m_out.begin_array();
        for (auto const& record : records)
            (this->*write)(record);
        m_out.end_array();
    }

    void text(std::string_view key, std::string const& value)
    {
        m_out.key(key);
        m_out.string(value);
    }

    void optional_text(std::string_view key, std::optional<std::string> const& value)
    {
        if (value)
            text(key, *value);
    }

    // An unknown key that repeats an own key is skipped: written twice, the
    // later copy would win on the next load and could, as "version" or
    // "type", make the whole file unreadable.
    void extra(Extra const& extra, std::initializer_list<std::string_view> own)
    {
        for (auto const& [key, value] : extra) {
            if (is_own_key(key, own))
                continue;
            m_out.key(key);
            m_out.value(value.canonical());
        }
    }

    json::PrettyWriter m_out;
};
}

std::string write_timeline_json(Timeline const& timeline)
{
    std::string text;
    {
        TextWriter writer(text, Length().timeline(timeline));
        writer.timeline(timeline);
    }
    text.push_back('\n');
    return text;
}

json::Value timeline_to_json(Timeline const& timeline)
{
    return timeline_value(timeline).canonical();
}

}

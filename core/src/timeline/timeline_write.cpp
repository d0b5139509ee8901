#include "timeline/timeline_json.h"

#include "json/pretty_writer.h"
#include "timeline/timeline_load.h"
#include "util/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// A record in the value form, built straight in the generic order: own
// and unknown keys merged in ascending byte order, where an unknown key
// equal to an own key replaces the own value (what a reader of that form
// sees anyway). Own keys must be added in ascending byte order.
class SortedRecord {
public:
    SortedRecord(Extra const& extra, std::size_t own_keys)
        : m_extra(extra)
        , m_next(extra.begin())
    {
        m_object.as_object().reserve(own_keys + extra.size());
    }

    void add(std::string_view key, json::Value value)
    {
        unknown_keys_before(key);
        if (m_next != m_extra.end() && m_next->first == key) {
            unknown_key();
            return;
        }
        m_object.push(std::string(key), std::move(value));
    }

    // Takes the text when given one that may be taken.
    template<typename Text>
    void add_optional(std::string_view key, Text&& text)
    {
        if (text)
            add(key, json::Value(*std::forward<Text>(text)));
    }

    json::Value finish()
    {
        while (m_next != m_extra.end())
            unknown_key();
        return std::move(m_object);
    }

private:
    void unknown_keys_before(std::string_view key)
    {
        while (m_next != m_extra.end() && m_next->first < key)
            unknown_key();
    }

    void unknown_key()
    {
        m_object.push(m_next->first, m_next->second.canonical());
        ++m_next;
    }

    Extra const& m_extra;
    Extra::const_iterator m_next;
    json::Value m_object { json::Value::object() };
};

json::Value float_or_null(double value)
{
    if (!std::isfinite(value))
        return json::Value();
    return json::Value(value);
}

// The value forms below take the texts of a record given as an rvalue
// instead of copying them: a loaded timeline shown once need not be copied.
template<typename Records, typename Convert>
json::Value list_value(Records&& records, Convert convert)
{
    json::Array list;
    list.reserve(records.size());
    for (auto&& record : records) {
        if constexpr (std::is_rvalue_reference_v<Records&&>)
            list.push_back(convert(std::move(record)));
        else
            list.push_back(convert(record));
    }
    return json::Value(std::move(list));
}

template<typename Option>
json::Value option_value(Option&& option)
{
    SortedRecord record(option.extra, 5);
    record.add("id", json::Value(std::forward<Option>(option).id));
    record.add_optional("label", std::forward<Option>(option).label);
    record.add_optional("model", std::forward<Option>(option).model);
    record.add("path", json::Value(std::forward<Option>(option).path));
    record.add_optional("prompt", std::forward<Option>(option).prompt);
    return record.finish();
}

template<typename PartRecord>
json::Value part_value(PartRecord&& part)
{
    SortedRecord record(part.extra, 6);
    if (part.continues)
        record.add("continues", json::Value(true));
    record.add("id", json::Value(std::forward<PartRecord>(part).id));
    record.add("name", json::Value(std::forward<PartRecord>(part).name));
    record.add("options", list_value(std::forward<PartRecord>(part).options, [](auto&& option) { return option_value(std::forward<decltype(option)>(option)); }));
    record.add_optional("selectedOptionId", std::forward<PartRecord>(part).selected_option_id);
    if (part.trim_start)
        record.add("trimStart", float_or_null(*part.trim_start));
    return record.finish();
}

template<typename SceneRecord>
json::Value scene_value(SceneRecord&& scene)
{
    SortedRecord record(scene.extra, 6);
    record.add("duration", float_or_null(scene.duration));
    record.add("id", json::Value(std::forward<SceneRecord>(scene).id));
    record.add_optional("notes", std::forward<SceneRecord>(scene).notes);
    record.add("parts", list_value(std::forward<SceneRecord>(scene).parts, [](auto&& part) { return part_value(std::forward<decltype(part)>(part)); }));
    record.add_optional("script", std::forward<SceneRecord>(scene).script);
    record.add_optional("title", std::forward<SceneRecord>(scene).title);
    return record.finish();
}

json::Value timeline_value(Timeline const& timeline)
{
    SortedRecord record(timeline.extra, 4);
    record.add("id", json::Value(timeline.id));
    record.add("scenes", list_value(timeline.scenes, [](Scene const& scene) { return scene_value(scene); }));
    record.add("type", json::Value(timeline.type));
    record.add("version", json::Value(static_cast<std::uint64_t>(timeline.version)));
    return record.finish();
}

// The value form above written as text while it is walked: own keys asked
// for in ascending byte order, the unknown keys and the one added member
// merged in, each of the two winning over an own key of its name and the
// added member over an unknown one.
class SortedText {
public:
    SortedText(json::PrettyWriter& out, Extra const& extra, json::Member const* added)
        : m_out(out)
        , m_extra(extra)
        , m_next(extra.begin())
        , m_added(added)
    {
        m_out.begin_object();
    }

    // Answers whether the caller writes the own value of `key` next.
    bool key(std::string_view key)
    {
        members_before(key);
        if (m_added && m_added->key == key) {
            added();
            if (m_next != m_extra.end() && m_next->first == key)
                ++m_next;
            return false;
        }
        if (m_next != m_extra.end() && m_next->first == key) {
            unknown_key();
            return false;
        }
        m_out.key(key);
        return true;
    }

    void finish()
    {
        while (m_next != m_extra.end() || m_added) {
            if (!m_added || (m_next != m_extra.end() && m_next->first < m_added->key))
                unknown_key();
            else
                skip_replaced_then_added();
        }
        m_out.end_object();
    }

private:
    void members_before(std::string_view key)
    {
        while (true) {
            bool const unknown = m_next != m_extra.end() && m_next->first < key;
            bool const extra_member = m_added && m_added->key < key;
            if (unknown && (!extra_member || m_next->first < m_added->key))
                unknown_key();
            else if (extra_member)
                skip_replaced_then_added();
            else
                return;
        }
    }

    void skip_replaced_then_added()
    {
        if (m_next != m_extra.end() && m_next->first == m_added->key)
            ++m_next;
        added();
    }

    void added()
    {
        m_out.key(m_added->key);
        m_out.value(m_added->value);
        m_added = nullptr;
    }

    void unknown_key()
    {
        m_out.key(m_next->first);
        m_out.value(m_next->second.canonical());
        ++m_next;
    }

    json::PrettyWriter& m_out;
    Extra const& m_extra;
    Extra::const_iterator m_next;
    json::Member const* m_added;
};

void write_optional(json::PrettyWriter& out, SortedText& record, std::string_view key, std::optional<std::string> const& text)
{
    if (text && record.key(key))
        out.string(*text);
}

void write_option_value(json::PrettyWriter& out, MediaOption const& option)
{
    SortedText record(out, option.extra, nullptr);
    if (record.key("id"))
        out.string(option.id);
    write_optional(out, record, "label", option.label);
    write_optional(out, record, "model", option.model);
    if (record.key("path"))
        out.string(option.path);
    write_optional(out, record, "prompt", option.prompt);
    record.finish();
}

void write_part_value(json::PrettyWriter& out, Part const& part)
{
    SortedText record(out, part.extra, nullptr);
    if (part.continues && record.key("continues"))
        out.boolean(true);
    if (record.key("id"))
        out.string(part.id);
    if (record.key("name"))
        out.string(part.name);
    if (record.key("options")) {
        out.begin_array();
        for (auto const& option : part.options)
            write_option_value(out, option);
        out.end_array();
    }
    write_optional(out, record, "selectedOptionId", part.selected_option_id);
    if (part.trim_start && record.key("trimStart"))
        out.number(*part.trim_start);
    record.finish();
}

void write_scene_value(json::PrettyWriter& out, Scene const& scene, json::Member const& added)
{
    SortedText record(out, scene.extra, &added);
    if (record.key("duration"))
        out.number(scene.duration);
    if (record.key("id"))
        out.string(scene.id);
    write_optional(out, record, "notes", scene.notes);
    if (record.key("parts")) {
        out.begin_array();
        for (auto const& part : scene.parts)
            write_part_value(out, part);
        out.end_array();
    }
    write_optional(out, record, "script", scene.script);
    write_optional(out, record, "title", scene.title);
    record.finish();
}

// The keys each record writes itself, in the order the text has them.
using OwnKeys = std::span<std::string_view const>;
constexpr std::array<std::string_view, 4> timeline_keys { "type", "version", "id", "scenes" };
constexpr std::array<std::string_view, 6> scene_keys { "id", "title", "script", "notes", "duration", "parts" };
constexpr std::array<std::string_view, 6> part_keys { "id", "name", "options", "selectedOptionId", "trimStart", "continues" };
constexpr std::array<std::string_view, 5> option_keys { "id", "path", "label", "prompt", "model" };

bool is_own_key(std::string_view key, OwnKeys own)
{
    for (auto name : own) {
        if (key == name)
            return true;
    }
    return false;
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
        m_out.number(static_cast<std::uint64_t>(timeline_version));
        m_out.key("id");
        m_out.string(timeline.id);
        list("scenes", timeline.scenes, &TextWriter::scene);
        extra(timeline.extra, timeline_keys);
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
        extra(scene.extra, scene_keys);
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
        extra(part.extra, part_keys);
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
        extra(option.extra, option_keys);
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
    void extra(Extra const& extra, OwnKeys own)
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

// The reader's limit: 127 nested arrays and objects still read.
constexpr int reader_levels = 127;
// Containers around the unknown keys of each record in the text.
constexpr int timeline_levels = 1;
constexpr int scene_levels = timeline_levels + 2;
constexpr int part_levels = scene_levels + 2;
constexpr int option_levels = part_levels + 2;

enum class ReadBack { Same, Rewritten, Refused };

ReadBack worse(ReadBack a, ReadBack b)
{
    return std::max(a, b);
}

// How an unknown value written inside `levels` containers reads back:
// as it is, as its generic form with floats that are not finite as null,
// or not knowable without the text (invalid UTF-8, which the writer
// replaces and may so repeat a key; too deep for the reader).
ReadBack read_back(json::Value const& value, int levels)
{
    switch (value.type()) {
    case json::Type::Null:
    case json::Type::Bool:
        return ReadBack::Same;
    case json::Type::Number:
        return value.as_number().is_float() && !std::isfinite(value.as_number().as_float()) ? ReadBack::Rewritten : ReadBack::Same;
    case json::Type::String:
        return utf8::is_valid(value.as_string()) ? ReadBack::Same : ReadBack::Refused;
    case json::Type::Array: {
        if (levels + 1 > reader_levels)
            return ReadBack::Refused;
        auto fit = ReadBack::Same;
        for (auto const& item : value.as_array())
            fit = worse(fit, read_back(item, levels + 1));
        return fit;
    }
    case json::Type::Object: {
        if (levels + 1 > reader_levels)
            return ReadBack::Refused;
        auto fit = ReadBack::Same;
        std::string const* previous = nullptr;
        for (auto const& member : value.as_object()) {
            if (!utf8::is_valid(member.key))
                return ReadBack::Refused;
            if (previous && !(*previous < member.key))
                fit = worse(fit, ReadBack::Rewritten);
            previous = &member.key;
            fit = worse(fit, read_back(member.value, levels + 1));
        }
        return fit;
    }
    }
    return ReadBack::Refused;
}

void null_non_finite(json::Value& value)
{
    if (value.is_number() && value.as_number().is_float() && !std::isfinite(value.as_number().as_float()))
        value = json::Value();
    else if (value.is_array())
        std::for_each(value.as_array().begin(), value.as_array().end(), null_non_finite);
    else if (value.is_object()) {
        for (auto& member : value.as_object())
            null_non_finite(member.value);
    }
}

bool read_back_extra(Extra& extra, OwnKeys own, int levels)
{
    for (auto at = extra.begin(); at != extra.end();) {
        if (!utf8::is_valid(at->first))
            return false;
        if (is_own_key(at->first, own)) {
            at = extra.erase(at);
            continue;
        }
        switch (read_back(at->second, levels)) {
        case ReadBack::Same:
            break;
        case ReadBack::Rewritten:
            at->second = at->second.canonical();
            null_non_finite(at->second);
            break;
        case ReadBack::Refused:
            return false;
        }
        ++at;
    }
    return true;
}

bool valid_texts(std::initializer_list<std::string const*> texts)
{
    return std::all_of(texts.begin(), texts.end(), [](std::string const* text) { return !text || utf8::is_valid(*text); });
}

std::string const* text_of(std::optional<std::string> const& text)
{
    return text ? &*text : nullptr;
}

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
    return timeline_value(timeline);
}

json::Value scene_to_json(Scene const& scene)
{
    return scene_value(scene);
}

json::Value scene_to_json(Scene&& scene)
{
    return scene_value(std::move(scene));
}

json::Value part_to_json(Part const& part)
{
    return part_value(part);
}

void write_scene_json(json::PrettyWriter& out, Scene const& scene, json::Member const& added)
{
    write_scene_value(out, scene, added);
}

}

namespace tarnwick {

bool make_read_back_form(Timeline& timeline)
{
    if (!valid_texts({ &timeline.id }) || !read_back_extra(timeline.extra, timeline_keys, timeline_levels))
        return false;
    for (auto& scene : timeline.scenes) {
        if (!valid_texts({ &scene.id, text_of(scene.title), text_of(scene.script), text_of(scene.notes) })
            || !read_back_extra(scene.extra, scene_keys, scene_levels))
            return false;
        if (!std::isfinite(scene.duration))
            scene.duration = 0.0;
        for (auto& part : scene.parts) {
            // Written as null, which no reader of the file takes.
            if (part.trim_start && !std::isfinite(*part.trim_start))
                return false;
            if (!valid_texts({ &part.id, &part.name, text_of(part.selected_option_id) })
                || !read_back_extra(part.extra, part_keys, part_levels))
                return false;
            for (auto& option : part.options) {
                if (!valid_texts({ &option.id, &option.path, text_of(option.label), text_of(option.prompt), text_of(option.model) })
                    || !read_back_extra(option.extra, option_keys, option_levels))
                    return false;
            }
        }
    }
    normalize_timeline(timeline);
    return true;
}

}

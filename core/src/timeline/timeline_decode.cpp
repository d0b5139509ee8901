#include "timeline/timeline_json.h"

#include "json/decode.h"

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

// Decoding works on a value, not on text, so its messages carry no place.
json::Error without_position(json::Error error)
{
    error.position = {};
    return error;
}

json::Result<std::optional<std::string>> read_optional_text(json::Value const& value)
{
    if (value.is_null())
        return std::optional<std::string> {};
    auto text = json::read_string(value);
    if (!text.ok())
        return text.error();
    return std::optional<std::string> { std::move(text.value()) };
}

json::Result<std::optional<double>> read_optional_f64(json::Value const& value)
{
    if (value.is_null())
        return std::optional<double> {};
    auto number = json::read_f64(value);
    if (!number.ok())
        return number.error();
    return std::optional<double> { number.value() };
}

// Reads `value` into `field` with `reader`, answering its error if any.
template<typename Field, typename Reader>
std::optional<json::Error> read_into(Field& field, json::Value const& value, Reader reader)
{
    auto read = reader(value);
    if (!read.ok())
        return without_position(read.error());
    field = std::move(read.value());
    return std::nullopt;
}

// Tracks which required keys were met, so the first missing one in
// declared order can be reported after every key has been visited.
class Required {
public:
    Required(std::initializer_list<std::string_view> keys)
        : m_keys(keys)
    {
    }
    void seen(std::string_view key) { m_seen |= 1u << index_of(key); }
    std::optional<json::Error> first_missing() const
    {
        unsigned index = 0;
        for (auto key : m_keys) {
            if (!(m_seen & (1u << index)))
                return json::missing_field(key);
            ++index;
        }
        return std::nullopt;
    }

private:
    unsigned index_of(std::string_view key) const
    {
        unsigned index = 0;
        for (auto name : m_keys) {
            if (name == key)
                return index;
            ++index;
        }
        return 0;
    }

    std::vector<std::string_view> m_keys;
    unsigned m_seen { 0 };
};

template<typename Record, typename Decode>
json::Result<std::vector<Record>> read_list(json::Value const& value, Decode decode)
{
    if (!value.is_array())
        return without_position(json::invalid_type(value, "a sequence"));
    std::vector<Record> records;
    records.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto record = decode(element);
        if (!record.ok())
            return record.error();
        records.push_back(std::move(record.value()));
    }
    return records;
}

json::Result<MediaOption> decode_option(json::Value const& value)
{
    if (!value.is_object())
        return without_position(json::invalid_type(value, "struct MediaOption"));
    MediaOption option;
    Required required { "id", "path" };
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        std::optional<json::Error> error;
        if (key == "id") {
            error = read_into(option.id, member.value, json::read_string);
            required.seen(key);
        } else if (key == "path") {
            error = read_into(option.path, member.value, json::read_string);
            required.seen(key);
        } else if (key == "label") {
            error = read_into(option.label, member.value, read_optional_text);
        } else if (key == "prompt") {
            error = read_into(option.prompt, member.value, read_optional_text);
        } else if (key == "model") {
            error = read_into(option.model, member.value, read_optional_text);
        } else {
            option.extra.insert_or_assign(key, member.value);
        }
        if (error)
            return *error;
    }
    if (auto missing = required.first_missing())
        return *missing;
    return option;
}

json::Result<Part> decode_part(json::Value const& value)
{
    if (!value.is_object())
        return without_position(json::invalid_type(value, "struct Part"));
    Part part;
    Required required { "id", "name" };
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        std::optional<json::Error> error;
        if (key == "id") {
            error = read_into(part.id, member.value, json::read_string);
            required.seen(key);
        } else if (key == "name") {
            error = read_into(part.name, member.value, json::read_string);
            required.seen(key);
        } else if (key == "options") {
            error = read_into(part.options, member.value, decode_media_options);
        } else if (key == "selectedOptionId") {
            error = read_into(part.selected_option_id, member.value, read_optional_text);
        } else if (key == "trimStart") {
            error = read_into(part.trim_start, member.value, read_optional_f64);
        } else if (key == "continues") {
            error = read_into(part.continues, member.value, json::read_bool);
        } else {
            part.extra.insert_or_assign(key, member.value);
        }
        if (error)
            return *error;
    }
    if (auto missing = required.first_missing())
        return *missing;
    return part;
}

json::Result<Scene> decode_scene(json::Value const& value)
{
    if (!value.is_object())
        return without_position(json::invalid_type(value, "struct Scene"));
    Scene scene;
    Required required { "id", "duration" };
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        std::optional<json::Error> error;
        if (key == "id") {
            error = read_into(scene.id, member.value, json::read_string);
            required.seen(key);
        } else if (key == "title") {
            error = read_into(scene.title, member.value, read_optional_text);
        } else if (key == "script") {
            error = read_into(scene.script, member.value, read_optional_text);
        } else if (key == "notes") {
            error = read_into(scene.notes, member.value, read_optional_text);
        } else if (key == "duration") {
            error = read_into(scene.duration, member.value, json::read_f64);
            required.seen(key);
        } else if (key == "parts") {
            error = read_into(scene.parts, member.value, [](json::Value const& list) { return read_list<Part>(list, decode_part); });
        } else {
            scene.extra.insert_or_assign(key, member.value);
        }
        if (error)
            return *error;
    }
    if (auto missing = required.first_missing())
        return *missing;
    return scene;
}

}

json::Result<std::vector<MediaOption>> decode_media_options(json::Value const& value)
{
    return read_list<MediaOption>(value, decode_option);
}

json::Result<Timeline> decode_timeline(json::Value const& value)
{
    if (!value.is_object())
        return without_position(json::invalid_type(value, "struct Timeline"));
    Timeline timeline;
    Required required { "type", "version", "id" };
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        std::optional<json::Error> error;
        if (key == "type") {
            error = read_into(timeline.type, member.value, json::read_string);
            required.seen(key);
        } else if (key == "version") {
            error = read_into(timeline.version, member.value, json::read_u32);
            required.seen(key);
        } else if (key == "id") {
            error = read_into(timeline.id, member.value, json::read_string);
            required.seen(key);
        } else if (key == "scenes") {
            error = read_into(timeline.scenes, member.value, [](json::Value const& list) { return read_list<Scene>(list, decode_scene); });
        } else {
            timeline.extra.insert_or_assign(key, member.value);
        }
        if (error)
            return *error;
    }
    if (auto missing = required.first_missing())
        return *missing;
    return timeline;
}

}

#include "timeline/timeline_json.h"

#include "json/cursor.h"
#include "json/decode.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarnwick {

namespace {

// Decoding works on a value, not on text, so its messages carry no place.
json::Error without_position(json::Error error)
{
    error.position = {};
    return error;
}

// Where the decoders read from. Generic: a value in the generic form (keys
// in byte order, no repeats), read by copying, with the reader's messages.
// Taking: a value as the reader gave it, whose strings are moved out.
// Text: the document text itself, through a cursor, with no value built.
// In the last two any repeated key or failure only answers "use the
// generic form", because only the generic form's order decides which
// message comes first.
enum class Source { Generic, Taking, Text };

template<Source S>
struct InOf {
    using type = json::Value const&;
};
template<>
struct InOf<Source::Taking> {
    using type = json::Value&;
};
template<>
struct InOf<Source::Text> {
    using type = json::Cursor&;
};
template<Source S>
using In = typename InOf<S>::type;

// Never shown: the Taking and Text forms' failures send the caller to the
// generic form.
json::Error needs_generic_form()
{
    return json::Error { "the document needs its generic form" };
}

template<Source S>
json::Result<std::string> read_text(In<S> value)
{
    if constexpr (S == Source::Text) {
        std::string text;
        if (!value.read_string(text))
            return needs_generic_form();
        return text;
    } else {
        if constexpr (S == Source::Taking) {
            if (value.is_string())
                return std::move(value.as_string());
        }
        return json::read_string(value);
    }
}

// A number or flag, read by the generic reader `read` in every form.
template<Source S, typename T>
json::Result<T> read_scalar(In<S> value, json::Result<T> (*read)(json::Value const&))
{
    if constexpr (S == Source::Text) {
        json::Value scalar;
        if (!value.read_value(scalar))
            return needs_generic_form();
        return read(scalar);
    } else {
        return read(value);
    }
}

template<Source S>
json::Result<double> read_f64(In<S> value)
{
    return read_scalar<S>(value, json::read_f64);
}

template<Source S>
json::Result<bool> read_bool(In<S> value)
{
    return read_scalar<S>(value, json::read_bool);
}

template<Source S>
json::Result<std::uint32_t> read_u32(In<S> value)
{
    return read_scalar<S>(value, json::read_u32);
}

// Takes a null that comes next; false when something else does.
template<Source S>
bool take_null(In<S> value)
{
    if constexpr (S == Source::Text) {
        if (value.peek() != json::Type::Null)
            return false;
        json::Value null;
        return value.read_value(null);
    } else {
        return value.is_null();
    }
}

template<Source S>
json::Result<std::optional<std::string>> read_optional_text(In<S> value)
{
    if (take_null<S>(value))
        return std::optional<std::string> {};
    auto text = read_text<S>(value);
    if (!text.ok())
        return text.error();
    return std::optional<std::string> { std::move(text.value()) };
}

template<Source S>
json::Result<std::optional<double>> read_optional_f64(In<S> value)
{
    if (take_null<S>(value))
        return std::optional<double> {};
    auto number = read_f64<S>(value);
    if (!number.ok())
        return number.error();
    return std::optional<double> { number.value() };
}

// Reads `value` into `field` with `reader`, answering its error if any.
template<typename Field, typename Value, typename Reader>
std::optional<json::Error> read_into(Field& field, Value&& value, Reader reader)
{
    auto read = reader(value);
    if (!read.ok())
        return without_position(read.error());
    field = std::move(read.value());
    return std::nullopt;
}

// Unknown keys keep their values in the generic form. Answers false when
// the key came before, which only a value in the Taking form can hold.
bool keep_extra(Extra& extra, json::Member& member)
{
    auto& value = member.value;
    if (value.is_array() || value.is_object())
        return extra.try_emplace(std::move(member.key), value.canonical()).second;
    return extra.try_emplace(std::move(member.key), std::move(value)).second;
}

bool keep_extra(Extra& extra, json::Member const& member)
{
    extra.insert_or_assign(member.key, member.value);
    return true;
}

// The place of `key` among a record's own keys, or -1.
template<std::size_t N>
int own_key_index(std::string_view key, std::string_view const (&own)[N])
{
    for (std::size_t index = 0; index < N; ++index) {
        if (own[index] == key)
            return static_cast<int>(index);
    }
    return -1;
}

// The own keys a record has met. The first `required` of them must be
// there; the first missing in that order is the one reported.
template<Source S>
class Seen {
public:
    explicit Seen(unsigned required)
        : m_required(required)
    {
    }
    // False when the key was met before (noticed in the Taking form only;
    // the generic form holds no repeats).
    bool first(int index)
    {
        unsigned bit = 1u << index;
        bool again = (m_seen & bit) != 0;
        m_seen |= bit;
        return S == Source::Generic || !again;
    }
    template<std::size_t N>
    std::optional<json::Error> first_missing(std::string_view const (&own)[N]) const
    {
        for (unsigned index = 0; index < m_required; ++index) {
            if (!(m_seen & (1u << index)))
                return json::missing_field(own[index]);
        }
        return std::nullopt;
    }

private:
    unsigned m_required;
    unsigned m_seen { 0 };
};

// The members of a record, or the error that it is none.
template<Source S>
json::Result<std::conditional_t<S == Source::Taking, json::Object*, json::Object const*>> members_of(
    In<S> value, std::string_view record)
{
    if (!value.is_object())
        return without_position(json::invalid_type(value, record));
    return &value.as_object();
}

// The visit of read_record below over the text.
template<std::size_t N, typename Own>
std::optional<json::Error> read_record_text(
    json::Cursor& cursor, std::string_view const (&own_keys)[N], unsigned required, Extra& extra, Own own)
{
    if (!cursor.begin_object())
        return needs_generic_form();
    Seen<Source::Text> seen(required);
    json::Member member;
    while (cursor.next_member(member.key)) {
        int index = own_key_index(member.key, own_keys);
        if (index < 0) {
            if (!cursor.read_value(member.value) || !keep_extra(extra, member))
                return needs_generic_form();
            continue;
        }
        if (!seen.first(index))
            return needs_generic_form();
        if (auto error = own(index, cursor))
            return error;
    }
    if (cursor.failed())
        return needs_generic_form();
    return seen.first_missing(own_keys);
}

// Visits the members of a record: `own` for each own key (with its index
// and value; answers the error of reading it, if any), and keeps the rest
// as `extra`. Fails with the first error, or the first required key
// missing.
template<Source S, std::size_t N, typename Own>
std::optional<json::Error> read_record(In<S> value, std::string_view record, std::string_view const (&own_keys)[N],
    unsigned required, Extra& extra, Own own)
{
    if constexpr (S == Source::Text) {
        return read_record_text(value, own_keys, required, extra, own);
    } else {
        auto members = members_of<S>(value, record);
        if (!members.ok())
            return members.error();
        Seen<S> seen(required);
        for (auto&& member : *members.value()) {
            int index = own_key_index(member.key, own_keys);
            if (index < 0) {
                if (!keep_extra(extra, member))
                    return needs_generic_form();
                continue;
            }
            if (!seen.first(index))
                return needs_generic_form();
            if (auto error = own(index, member.value))
                return error;
        }
        return seen.first_missing(own_keys);
    }
}

template<typename Record, Source S, typename Decode>
json::Result<std::vector<Record>> read_list(In<S> value, Decode decode)
{
    if constexpr (S == Source::Text) {
        if (!value.begin_array())
            return needs_generic_form();
        std::vector<Record> records;
        while (value.next_element()) {
            auto record = decode(value);
            if (!record.ok())
                return record.error();
            records.push_back(std::move(record.value()));
        }
        if (value.failed())
            return needs_generic_form();
        return records;
    } else {
        if (!value.is_array())
            return without_position(json::invalid_type(value, "a sequence"));
        std::vector<Record> records;
        records.reserve(value.as_array().size());
        for (auto&& element : value.as_array()) {
            auto record = decode(element);
            if (!record.ok())
                return record.error();
            records.push_back(std::move(record.value()));
        }
        return records;
    }
}

// Each record's own keys, the required ones first in the order their
// absence is reported.
constexpr std::string_view option_keys[] = { "id", "path", "label", "prompt", "model" };
constexpr std::string_view part_keys[] = { "id", "name", "options", "selectedOptionId", "trimStart", "continues" };
constexpr std::string_view scene_keys[] = { "id", "duration", "title", "script", "notes", "parts" };
constexpr std::string_view timeline_keys[] = { "type", "version", "id", "scenes" };

template<Source S>
json::Result<MediaOption> decode_option(In<S> value)
{
    MediaOption option;
    auto error = read_record<S>(value, "struct MediaOption", option_keys, 2, option.extra,
        [&](int index, In<S> field) -> std::optional<json::Error> {
            switch (index) {
            case 0:
                return read_into(option.id, field, read_text<S>);
            case 1:
                return read_into(option.path, field, read_text<S>);
            case 2:
                return read_into(option.label, field, read_optional_text<S>);
            case 3:
                return read_into(option.prompt, field, read_optional_text<S>);
            default:
                return read_into(option.model, field, read_optional_text<S>);
            }
        });
    if (error)
        return *error;
    return option;
}

template<Source S>
json::Result<std::vector<MediaOption>> decode_options(In<S> value)
{
    return read_list<MediaOption, S>(value, decode_option<S>);
}

template<Source S>
json::Result<Part> decode_part(In<S> value)
{
    Part part;
    auto error = read_record<S>(value, "struct Part", part_keys, 2, part.extra,
        [&](int index, In<S> field) -> std::optional<json::Error> {
            switch (index) {
            case 0:
                return read_into(part.id, field, read_text<S>);
            case 1:
                return read_into(part.name, field, read_text<S>);
            case 2:
                return read_into(part.options, field, decode_options<S>);
            case 3:
                return read_into(part.selected_option_id, field, read_optional_text<S>);
            case 4:
                return read_into(part.trim_start, field, read_optional_f64<S>);
            default:
                return read_into(part.continues, field, read_bool<S>);
            }
        });
    if (error)
        return *error;
    return part;
}

template<Source S>
json::Result<Scene> decode_scene(In<S> value)
{
    Scene scene;
    auto error = read_record<S>(value, "struct Scene", scene_keys, 2, scene.extra,
        [&](int index, In<S> field) -> std::optional<json::Error> {
            switch (index) {
            case 0:
                return read_into(scene.id, field, read_text<S>);
            case 1:
                return read_into(scene.duration, field, read_f64<S>);
            case 2:
                return read_into(scene.title, field, read_optional_text<S>);
            case 3:
                return read_into(scene.script, field, read_optional_text<S>);
            case 4:
                return read_into(scene.notes, field, read_optional_text<S>);
            default:
                return read_into(scene.parts, field, [](In<S> list) { return read_list<Part, S>(list, decode_part<S>); });
            }
        });
    if (error)
        return *error;
    return scene;
}

template<Source S>
json::Result<Timeline> decode_document(In<S> value)
{
    Timeline timeline;
    auto error = read_record<S>(value, "struct Timeline", timeline_keys, 3, timeline.extra,
        [&](int index, In<S> field) -> std::optional<json::Error> {
            switch (index) {
            case 0:
                return read_into(timeline.type, field, read_text<S>);
            case 1:
                return read_into(timeline.version, field, read_u32<S>);
            case 2:
                return read_into(timeline.id, field, read_text<S>);
            default:
                return read_into(timeline.scenes, field, [](In<S> list) { return read_list<Scene, S>(list, decode_scene<S>); });
            }
        });
    if (error)
        return *error;
    return timeline;
}

}

json::Result<std::vector<MediaOption>> decode_media_options(json::Value const& value)
{
    return decode_options<Source::Generic>(value);
}

json::Result<Timeline> decode_timeline(json::Value const& value)
{
    return decode_document<Source::Generic>(value);
}

std::optional<Timeline> read_timeline_text(std::string_view text)
{
    json::Cursor cursor(text);
    auto read = decode_document<Source::Text>(cursor);
    if (!read.ok() || !cursor.at_end())
        return std::nullopt;
    return std::move(read.value());
}

std::optional<Timeline> take_timeline(json::Value& document)
{
    auto taken = decode_document<Source::Taking>(document);
    if (!taken.ok())
        return std::nullopt;
    return std::move(taken.value());
}

}

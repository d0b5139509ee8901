#include "recording/recording_json.h"

#include "json/decode.h"
#include "util/utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// Records are read from a canonical object (each key once, ascending).
template<typename T>
using Decoded = json::Result<T>;

Decoded<std::optional<std::string>> read_optional_string(json::Value const& value)
{
    if (value.is_null())
        return std::optional<std::string> {};
    auto text = json::read_string(value);
    if (!text.ok())
        return text.error();
    return std::optional<std::string> { std::move(text.value()) };
}

// A non-negative integer that fits 64 bits counts; any other value is 0.
std::uint64_t lenient_u64(json::Value const& value)
{
    if (!value.is_number() || !value.as_number().is_unsigned())
        return 0;
    return value.as_number().as_unsigned();
}

Decoded<std::vector<std::uint8_t>> read_peaks(json::Value const& value)
{
    if (!value.is_array())
        return json::invalid_type(value, "a sequence");
    std::vector<std::uint8_t> peaks;
    peaks.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto peak = json::read_u8(element);
        if (!peak.ok())
            return peak.error();
        peaks.push_back(peak.value());
    }
    return peaks;
}

Decoded<Take> read_take(json::Value const& value)
{
    if (!value.is_object())
        return json::invalid_type(value, "struct Take");
    Take take;
    bool has_id = false;
    bool has_path = false;
    bool has_duration = false;
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        auto const& field = member.value;
        if (key == "id" || key == "path" || key == "recordedAt" || key == "text") {
            auto text = json::read_string(field);
            if (!text.ok())
                return text.error();
            if (key == "id") {
                take.id = std::move(text.value());
                has_id = true;
            } else if (key == "path") {
                take.path = std::move(text.value());
                has_path = true;
            } else if (key == "recordedAt") {
                take.recorded_at = std::move(text.value());
            } else {
                take.text = std::move(text.value());
            }
            continue;
        }
        if (key == "duration") {
            auto duration = json::read_f64(field);
            if (!duration.ok())
                return duration.error();
            take.duration = duration.value();
            has_duration = true;
            continue;
        }
        if (key == "kept") {
            auto kept = json::read_bool(field);
            if (!kept.ok())
                return kept.error();
            take.kept = kept.value();
            continue;
        }
        if (key == "peaks") {
            auto peaks = read_peaks(field);
            if (!peaks.ok())
                return peaks.error();
            take.peaks = std::move(peaks.value());
            continue;
        }
        take.extra.insert_or_assign(key, field);
    }
    if (!has_id)
        return json::missing_field("id");
    if (!has_path)
        return json::missing_field("path");
    if (!has_duration)
        return json::missing_field("duration");
    return take;
}

Decoded<std::vector<Take>> read_takes(json::Value const& value)
{
    if (!value.is_array())
        return json::invalid_type(value, "a sequence");
    std::vector<Take> takes;
    takes.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto take = read_take(element);
        if (!take.ok())
            return take.error();
        takes.push_back(std::move(take.value()));
    }
    return takes;
}

Decoded<Line> read_line(json::Value const& value)
{
    if (!value.is_object())
        return json::invalid_type(value, "struct Line");
    Line line;
    bool has_id = false;
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        auto const& field = member.value;
        if (key == "id" || key == "text") {
            auto text = json::read_string(field);
            if (!text.ok())
                return text.error();
            if (key == "id") {
                line.id = std::move(text.value());
                has_id = true;
            } else {
                line.text = std::move(text.value());
            }
            continue;
        }
        if (key == "title" || key == "direction") {
            auto text = read_optional_string(field);
            if (!text.ok())
                return text.error();
            (key == "title" ? line.title : line.direction) = std::move(text.value());
            continue;
        }
        if (key == "takes") {
            auto takes = read_takes(field);
            if (!takes.ok())
                return takes.error();
            line.takes = std::move(takes.value());
            continue;
        }
        line.extra.insert_or_assign(key, field);
    }
    if (!has_id)
        return json::missing_field("id");
    return line;
}

Decoded<Recording> read_recording(json::Value const& value)
{
    if (!value.is_object())
        return json::invalid_type(value, "struct Recording");
    Recording recording;
    bool has_type = false;
    bool has_version = false;
    bool has_id = false;
    for (auto const& member : value.as_object()) {
        auto const& key = member.key;
        auto const& field = member.value;
        if (key == "type" || key == "id") {
            auto text = json::read_string(field);
            if (!text.ok())
                return text.error();
            if (key == "type") {
                recording.type = std::move(text.value());
                has_type = true;
            } else {
                recording.id = std::move(text.value());
                has_id = true;
            }
            continue;
        }
        if (key == "version") {
            auto version = json::read_u32(field);
            if (!version.ok())
                return version.error();
            recording.version = version.value();
            has_version = true;
            continue;
        }
        if (key == "lines") {
            if (!field.is_array())
                return json::invalid_type(field, "a sequence");
            recording.lines.reserve(field.as_array().size());
            for (auto const& element : field.as_array()) {
                auto line = read_line(element);
                if (!line.ok())
                    return line.error();
                recording.lines.push_back(std::move(line.value()));
            }
            continue;
        }
        if (key == "nextLine") {
            recording.next_line = lenient_u64(field);
            continue;
        }
        recording.extra.insert_or_assign(key, field);
    }
    if (!has_type)
        return json::missing_field("type");
    if (!has_version)
        return json::missing_field("version");
    if (!has_id)
        return json::missing_field("id");
    return recording;
}

bool names_recording(json::Value const& document)
{
    if (!document.is_object())
        return false;
    auto const* type = document.find("type");
    return type && type->is_string() && type->as_string() == "recording";
}

std::optional<std::uint64_t> too_new_version(json::Value const& document)
{
    auto const* version = document.find("version");
    if (!version || !version->is_number() || !version->as_number().is_unsigned())
        return std::nullopt;
    auto number = version->as_number().as_unsigned();
    if (number < 2)
        return std::nullopt;
    return number;
}

void push_extra(json::Value& object, DocumentExtra const& extra)
{
    for (auto const& [key, value] : extra)
        object.push(key, value);
}

json::Value take_value(Take const& take)
{
    auto object = json::Value::object();
    object.push("id", take.id);
    object.push("path", take.path);
    object.push("duration", take.duration);
    object.push("recordedAt", take.recorded_at);
    object.push("text", take.text);
    if (take.kept)
        object.push("kept", true);
    if (!take.peaks.empty()) {
        auto peaks = json::Value::array();
        for (auto peak : take.peaks)
            peaks.push(json::Value(static_cast<std::uint64_t>(peak)));
        object.push("peaks", std::move(peaks));
    }
    push_extra(object, take.extra);
    return object;
}

json::Value line_value(Line const& line)
{
    auto object = json::Value::object();
    object.push("id", line.id);
    if (line.title)
        object.push("title", *line.title);
    object.push("text", line.text);
    if (line.direction)
        object.push("direction", *line.direction);
    auto takes = json::Value::array();
    for (auto const& take : line.takes)
        takes.push(take_value(take));
    object.push("takes", std::move(takes));
    push_extra(object, line.extra);
    return object;
}

// The record in its written key order.
json::Value recording_value(Recording const& recording)
{
    auto object = json::Value::object();
    object.push("type", recording.type);
    object.push("version", json::Value(static_cast<std::uint64_t>(recording.version)));
    object.push("id", recording.id);
    auto lines = json::Value::array();
    for (auto const& line : recording.lines)
        lines.push(line_value(line));
    object.push("lines", std::move(lines));
    if (recording.next_line != 0)
        object.push("nextLine", json::Value(recording.next_line));
    push_extra(object, recording.extra);
    return object;
}

}

Expected<Recording, RecordingLoadError> parse_recording(std::string_view bytes)
{
    auto parsed = json::parse(utf8::lossy(bytes));
    if (!parsed.ok())
        return RecordingLoadError(RecordingLoadError::Invalid { parsed.error().text() });
    auto& document = parsed.value();
    if (!names_recording(document))
        return RecordingLoadError(RecordingLoadError::NotRecording {});
    if (auto version = too_new_version(document))
        return RecordingLoadError(RecordingLoadError::TooNew { *version });

    if (!document.find("version"))
        document.push("version", json::Value(static_cast<std::uint64_t>(recording_version)));
    if (!document.find("id"))
        document.push("id", "recording");

    // The content is judged after parsing, so its messages carry no position.
    auto recording = read_recording(document.canonical());
    if (!recording.ok())
        return RecordingLoadError(RecordingLoadError::Invalid { recording.error().message });
    return std::move(recording.value());
}

std::string recording_json_text(Recording const& recording)
{
    auto text = json::write(recording_value(recording), json::Style::Pretty);
    text += '\n';
    return text;
}

json::Value recording_to_json(Recording const& recording)
{
    return recording_value(recording).canonical();
}

}

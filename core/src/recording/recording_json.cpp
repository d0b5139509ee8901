#include "recording/recording_json.h"

#include "json/record.h"
#include "util/utf8.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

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

json::Result<std::uint64_t> Recording::read_next_line(json::Value const& value)
{
    if (!value.is_number() || !value.as_number().is_unsigned())
        return std::uint64_t { 0 };
    return value.as_number().as_unsigned();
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
    // Records are read from the generic form (each key once, ascending).
    auto recording = json::decode<Recording>(document.canonical());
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

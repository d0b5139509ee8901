#include "recording/recording_json.h"

#include "json/pretty_writer.h"
#include "json/record.h"
#include "json/record_write.h"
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
    std::string text;
    {
        json::PrettyWriter writer(text, json::estimated_length(recording));
        json::write_document(writer, recording);
    }
    text += '\n';
    return text;
}

json::Value recording_to_json(Recording const& recording)
{
    return json::to_value(recording);
}

}

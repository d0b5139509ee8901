#include "timeline/timeline_json.h"

#include "json/cursor.h"
#include "json/record.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick {

// Decoding works on a value, not on text, so its messages carry no place.

json::Result<std::vector<MediaOption>> decode_media_options(json::Value const& value)
{
    return json::without_position(json::decode<std::vector<MediaOption>>(value));
}

json::Result<Timeline> decode_timeline(json::Value const& value)
{
    return json::without_position(json::decode<Timeline>(value));
}

// Both fast forms read members as written, so any repeated key or other
// fault only answers "use the generic form": only the generic form's order
// decides which message comes first.

std::optional<Timeline> read_timeline_text(std::string_view text)
{
    json::Cursor cursor(text);
    auto read = json::decode_text<Timeline>(cursor);
    if (!read.ok() || !cursor.at_end())
        return std::nullopt;
    return std::move(read).value();
}

std::optional<Timeline> take_timeline(json::Value& document)
{
    auto taken = json::decode_taking<Timeline>(document);
    if (!taken.ok())
        return std::nullopt;
    return std::move(taken).value();
}

}

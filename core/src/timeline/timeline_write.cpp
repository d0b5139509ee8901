#include "timeline/timeline_json.h"

#include "json/pretty_writer.h"
#include "json/record_write.h"
#include "timeline/timeline_load.h"
#include "util/utf8.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace tarnwick {

namespace {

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

template<typename Record>
bool read_back_extra(Record& record, int levels)
{
    auto& extra = record.extra;
    for (auto at = extra.begin(); at != extra.end();) {
        if (!utf8::is_valid(at->first))
            return false;
        if (json::is_own_key<Record>(at->first)) {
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

// Written replaced, a text that is not valid UTF-8 may repeat a key or
// read as another; its unknown keys as for read_back.
template<typename Record>
bool reads_back(Record& record, int levels)
{
    return json::own_texts_valid(record) && read_back_extra(record, levels);
}

}

std::string write_timeline_json(Timeline const& timeline)
{
    std::string text;
    {
        json::PrettyWriter writer(text, json::estimated_length(timeline));
        json::write_document(writer, timeline);
    }
    text.push_back('\n');
    return text;
}

json::Value timeline_to_json(Timeline const& timeline)
{
    return json::to_value(timeline);
}

json::Value scene_to_json(Scene const& scene)
{
    return json::to_value(scene);
}

json::Value scene_to_json(Scene&& scene)
{
    return json::to_value(std::move(scene));
}

json::Value part_to_json(Part const& part)
{
    return json::to_value(part);
}

void write_scene_json(json::PrettyWriter& out, Scene const& scene, json::Member const& added)
{
    json::write_sorted(out, scene, &added);
}

}

namespace tarnwick {

bool make_read_back_form(Timeline& timeline)
{
    if (!reads_back(timeline, timeline_levels))
        return false;
    for (auto& scene : timeline.scenes) {
        if (!reads_back(scene, scene_levels))
            return false;
        if (!std::isfinite(scene.duration))
            scene.duration = 0.0;
        for (auto& part : scene.parts) {
            // Written as null, which no reader of the file takes.
            if (part.trim_start && !std::isfinite(*part.trim_start))
                return false;
            if (!reads_back(part, part_levels))
                return false;
            for (auto& option : part.options) {
                if (!reads_back(option, option_levels))
                    return false;
            }
        }
    }
    normalize_timeline(timeline);
    return true;
}

}

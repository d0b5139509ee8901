#include "timeline/track_timeline.h"

#include "json/decode.h"
#include "timeline/timeline_json.h"
#include "timeline/trimmed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

namespace {

// A section is counted in a scene when it starts at most this much before
// the scene, so starts that differ only by float noise line up.
constexpr double section_tolerance = 0.000001;
constexpr double shortest_converted_scene = 0.25;

struct LaneSection {
    std::string id;
    std::string track_id;
    double start_time { 0 };
    double duration { 0 };
    std::optional<std::string> label;
    std::optional<std::string> notes;
    std::vector<MediaOption> options;
    std::optional<std::string> selected_option_id;
    std::optional<double> trim_start;

    bool is_timed() const { return std::isfinite(start_time) && std::isfinite(duration); }
};

// Messages only: a value has no place in the text.
template<typename T>
using Read = json::Result<T>;

json::Error message_only(json::Error error)
{
    error.position = {};
    return error;
}

Read<std::string> text_field(json::Value const& value)
{
    auto text = json::read_string(value);
    if (!text.ok())
        return message_only(text.error());
    return std::move(text.value());
}

Read<double> seconds_field(json::Value const& value)
{
    auto number = json::read_f64(value);
    if (!number.ok())
        return message_only(number.error());
    return number.value();
}

Read<std::optional<std::string>> optional_text_field(json::Value const& value)
{
    if (value.is_null())
        return std::optional<std::string> {};
    auto text = text_field(value);
    if (!text.ok())
        return text.error();
    return std::optional<std::string> { std::move(text.value()) };
}

Read<std::optional<double>> optional_seconds_field(json::Value const& value)
{
    if (value.is_null())
        return std::optional<double> {};
    auto number = seconds_field(value);
    if (!number.ok())
        return number.error();
    return std::optional<double> { number.value() };
}

Read<std::vector<MediaOption>> options_field(json::Value const& value)
{
    return decode_media_options(value);
}

// Field i of a section in declared order, from either of its two forms.
std::optional<json::Error> read_section_field(LaneSection& section, std::size_t index, json::Value const& value)
{
    auto assign = [](auto& field, auto read) -> std::optional<json::Error> {
        if (!read.ok())
            return std::move(read.error());
        field = std::move(read.value());
        return std::nullopt;
    };
    switch (index) {
    case 0:
        return assign(section.id, text_field(value));
    case 1:
        return assign(section.track_id, text_field(value));
    case 2:
        return assign(section.start_time, seconds_field(value));
    case 3:
        return assign(section.duration, seconds_field(value));
    case 4:
        return assign(section.label, optional_text_field(value));
    case 5:
        return assign(section.notes, optional_text_field(value));
    case 6:
        return assign(section.options, options_field(value));
    case 7:
        return assign(section.selected_option_id, optional_text_field(value));
    case 8:
        return assign(section.trim_start, optional_seconds_field(value));
    default:
        return std::nullopt;
    }
}

constexpr std::string_view section_keys[] = {
    "id", "trackId", "startTime", "duration", "label", "notes", "options", "selectedOptionId", "trimStart"
};
constexpr std::size_t section_fields = 9;
constexpr std::size_t required_section_fields = 4;

Read<LaneSection> read_section_object(json::Value const& value)
{
    LaneSection section;
    bool seen[section_fields] = {};
    for (auto const& member : value.as_object()) {
        auto const* key = std::find(std::begin(section_keys), std::end(section_keys), member.key);
        if (key == std::end(section_keys))
            continue;
        auto index = static_cast<std::size_t>(key - std::begin(section_keys));
        if (auto error = read_section_field(section, index, member.value))
            return std::move(*error);
        seen[index] = true;
    }
    for (std::size_t index = 0; index < required_section_fields; ++index) {
        if (!seen[index])
            return json::missing_field(section_keys[index]);
    }
    return section;
}

Read<LaneSection> read_section_array(json::Value const& value)
{
    auto const& items = value.as_array();
    LaneSection section;
    for (std::size_t index = 0; index < items.size() && index < section_fields; ++index) {
        if (auto error = read_section_field(section, index, items[index]))
            return std::move(*error);
    }
    if (items.size() < required_section_fields)
        return json::invalid_length(items.size(), "struct LaneSection with 9 elements");
    if (items.size() > section_fields)
        return json::invalid_length(items.size(), "fewer elements in array");
    return section;
}

Read<LaneSection> read_section(json::Value const& value)
{
    if (value.is_object())
        return read_section_object(value);
    if (value.is_array())
        return read_section_array(value);
    return message_only(json::invalid_type(value, "struct LaneSection"));
}

Read<std::vector<LaneSection>> read_sections(json::Value const& document)
{
    std::vector<LaneSection> sections;
    auto const* entries = document.find("entries");
    if (!entries)
        return sections;
    if (!entries->is_array())
        return message_only(json::invalid_type(*entries, "a sequence"));
    for (auto const& entry : entries->as_array()) {
        auto section = read_section(entry);
        if (!section.ok())
            return std::move(section.error());
        sections.push_back(std::move(section.value()));
    }
    return sections;
}

// Ascending in the total order of floats, where -0 comes before +0.
bool starts_before(LaneSection const* a, LaneSection const* b)
{
    if (a->start_time != b->start_time)
        return a->start_time < b->start_time;
    return std::signbit(a->start_time) && !std::signbit(b->start_time);
}

std::vector<LaneSection const*> track(std::vector<LaneSection> const& sections, std::string_view track_id)
{
    std::vector<LaneSection const*> on_track;
    for (auto const& section : sections) {
        if (section.track_id == track_id && section.is_timed())
            on_track.push_back(&section);
    }
    std::stable_sort(on_track.begin(), on_track.end(), starts_before);
    return on_track;
}

// The sum of two huge finite numbers can overflow; the end of the timeline
// then stays at the largest finite number so every scene length is finite.
double timeline_end(std::vector<LaneSection> const& sections)
{
    double end = 0;
    for (auto const& section : sections) {
        if (!section.is_timed())
            continue;
        double section_end = section.start_time + section.duration;
        if (!std::isfinite(section_end))
            section_end = section_end > 0 ? std::numeric_limits<double>::max() : 0;
        end = std::max(end, section_end);
    }
    return end;
}

double converted_scene_length(double length)
{
    if (length < shortest_converted_scene)
        length = shortest_converted_scene;
    double scaled = length * 1000;
    // Past about 1e305 seconds the length is already a whole number of
    // milliseconds, and scaling it would overflow.
    if (!std::isfinite(scaled))
        return length;
    return std::round(scaled) / 1000;
}

bool starts_within(LaneSection const& section, double scene_start, double next_start)
{
    return scene_start - section_tolerance <= section.start_time && section.start_time < next_start - section_tolerance;
}

class PartNumbers {
public:
    std::string next() { return "part-" + std::to_string(++m_count); }

private:
    std::uint64_t m_count { 0 };
};

Part part_from_section(LaneSection const& section, std::string name, PartNumbers& numbers)
{
    Part part;
    part.id = numbers.next();
    part.name = std::move(name);
    part.options = section.options;
    part.selected_option_id = section.selected_option_id;
    part.trim_start = section.trim_start;
    return part;
}

bool is_own_timeline_key(std::string_view key)
{
    return key == "type" || key == "version" || key == "id" || key == "scenes";
}

}

Expected<Timeline, std::string> convert_track_timeline(json::Value const& document)
{
    auto read = read_sections(document);
    if (!read.ok())
        return std::move(read.error().message);
    auto const& sections = read.value();

    auto visuals = track(sections, "visuals");
    auto voices = track(sections, "voice");
    auto music = track(sections, "music");
    double end = timeline_end(sections);

    struct SceneStart {
        double start;
        LaneSection const* visual;
    };
    std::vector<SceneStart> starts;
    for (auto const* visual : visuals)
        starts.push_back({ std::max(visual->start_time, 0.0), visual });
    if (starts.empty() || starts.front().start > 0)
        starts.insert(starts.begin(), SceneStart { 0.0, nullptr });

    Timeline timeline;
    auto const* id = document.find("id");
    timeline.id = id && id->is_string() ? id->as_string() : "timeline";

    PartNumbers numbers;
    for (std::size_t index = 0; index < starts.size(); ++index) {
        double start = starts[index].start;
        double next = index + 1 < starts.size() ? starts[index + 1].start : end;
        Scene scene;
        scene.duration = converted_scene_length(next - start);
        if (auto const* visual = starts[index].visual) {
            scene.title = trimmed_nonempty(visual->label);
            scene.notes = trimmed_nonempty(visual->notes);
            scene.parts.push_back(part_from_section(*visual, "Visuals", numbers));
        }
        for (auto const* voice : voices) {
            if (!starts_within(*voice, start, next))
                continue;
            scene.parts.push_back(part_from_section(*voice, "Voice", numbers));
            if (!scene.script)
                scene.script = trimmed_nonempty(voice->notes);
        }
        bool has_music = false;
        for (auto const* piece : music) {
            if (!starts_within(*piece, start, next))
                continue;
            scene.parts.push_back(part_from_section(*piece, "Music", numbers));
            has_music = true;
        }
        if (!has_music) {
            auto still_sounding = [&](LaneSection const* piece) {
                return piece->start_time < start - section_tolerance && piece->start_time + piece->duration > start + section_tolerance;
            };
            if (std::any_of(music.begin(), music.end(), still_sounding)) {
                Part carried;
                carried.id = numbers.next();
                carried.name = "Music";
                carried.continues = true;
                scene.parts.push_back(std::move(carried));
            }
        }
        timeline.scenes.push_back(std::move(scene));
    }
    for (std::size_t index = 0; index < timeline.scenes.size(); ++index)
        timeline.scenes[index].id = "scene-" + std::to_string(index + 1);

    if (timeline.scenes.size() == 1 && timeline.scenes.front().parts.empty() && sections.empty())
        timeline.scenes.clear();

    // A key of the old "extra" object that repeats one of the document's own
    // keys would be written twice on the next save, and the later copy
    // would decide how the file is read: dropping it keeps the file sound.
    auto const* extra = document.find("extra");
    if (extra && extra->is_object()) {
        for (auto const& member : extra->as_object()) {
            if (is_own_timeline_key(member.key))
                continue;
            timeline.extra.insert_or_assign(member.key, member.value);
        }
    }
    return timeline;
}

}

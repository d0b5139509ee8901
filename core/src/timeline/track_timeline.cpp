#include "timeline/track_timeline.h"

#include "json/record.h"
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

    static constexpr std::string_view NAME = "LaneSection";
    static constexpr std::string_view LONG_ARRAY = "fewer elements in array";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &LaneSection::id),
            json::field("trackId", Presence::Required, &LaneSection::track_id),
            json::field("startTime", Presence::Required, &LaneSection::start_time),
            json::field("duration", Presence::Required, &LaneSection::duration),
            json::field("label", Presence::Optional, &LaneSection::label),
            json::field("notes", Presence::Optional, &LaneSection::notes),
            json::field("options", Presence::Defaulted, &LaneSection::options),
            json::field("selectedOptionId", Presence::Optional, &LaneSection::selected_option_id),
            json::field("trimStart", Presence::Optional, &LaneSection::trim_start));
    }
};

// Messages only: a value has no place in the text. The document is the
// generic form, so its members stand in their judging order already.
json::Result<std::vector<LaneSection>> read_sections(json::Value const& document)
{
    auto const* entries = document.find("entries");
    if (!entries)
        return std::vector<LaneSection> {};
    return json::without_position(json::decode<std::vector<LaneSection>>(*entries));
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

#include "tools/timeline_answers.h"

#include "json/pretty_writer.h"
#include "json/record_write.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_layout.h"
#include "tools/tool_result.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::mcp {

namespace {

json::Value seconds(double value)
{
    if (!std::isfinite(value))
        return json::Value();
    return json::Value(value);
}

// Puts a member into an object whose keys are in ascending order, keeping
// that order; the value replaces a member of the same key (a key the file
// carries that the answer fills in itself).
void put_in_order(json::Value& object, std::string_view key, json::Value value)
{
    auto& members = object.as_object();
    auto place = std::lower_bound(members.begin(), members.end(), key,
        [](json::Member const& member, std::string_view wanted) { return member.key < wanted; });
    if (place != members.end() && place->key == key) {
        place->value = std::move(value);
        return;
    }
    members.insert(place, json::Member { std::string(key), std::move(value) });
}

// One running sum: each start is the total of the scenes before it, and
// the timeline's length the total of them all.
struct SceneStarts {
    std::vector<double> starts;
    double total { 0 };
};

SceneStarts scene_starts(std::span<Scene const> scenes)
{
    SceneStarts sums;
    sums.starts.reserve(scenes.size());
    for (auto const& scene : scenes) {
        sums.starts.push_back(sums.total);
        sums.total += effective_length(scene);
    }
    return sums;
}

json::Value scene_at(Scene const& scene, double start)
{
    auto answer = scene_to_json(scene);
    put_in_order(answer, "start", seconds(start));
    return answer;
}

}

std::size_t timeline_answer_guess(std::string_view folder, Timeline const& timeline)
{
    // The document's guess, whose type and version stand in for the
    // answer's length and folder keys, with each scene's start (its key,
    // indent and a few digits) and the folder. The guess is zero-filled
    // before it is written over, so it stays close.
    constexpr std::size_t start_member = 24;
    auto const total = json::estimated_length(timeline) + timeline.scenes.size() * start_member + folder.size();
    return total + total / 32;
}

json::Value removed_answer()
{
    json::Value answer = json::Value::object();
    answer.push("removed", json::Value(true));
    return answer;
}

json::Value timeline_length(std::span<Scene const> scenes)
{
    return seconds(timeline_total(scenes));
}

std::string timeline_result_text(std::string_view folder, Timeline const& timeline)
{
    auto const sums = scene_starts(timeline.scenes);
    return written_result(timeline_answer_guess(folder, timeline), [&](json::PrettyWriter& out) {
        out.begin_object();
        out.key("duration");
        out.number(sums.total);
        out.key("id");
        out.string(timeline.id);
        out.key("scenes");
        out.begin_array();
        json::Member start { "start", {} };
        for (std::size_t i = 0; i < timeline.scenes.size(); ++i) {
            start.value = seconds(sums.starts[i]);
            write_scene_json(out, timeline.scenes[i], start);
        }
        out.end_array();
        out.key("timeline");
        out.string(folder);
        out.end_object();
    });
}

json::Value scene_answer(std::span<Scene const> scenes, std::string_view scene_id)
{
    double start = 0;
    for (auto const& scene : scenes) {
        if (scene.id == scene_id)
            return scene_at(scene, start);
        start += effective_length(scene);
    }
    return json::Value();
}

json::Value part_answer(Timeline const& timeline, std::string_view part_id)
{
    for (auto const& scene : timeline.scenes) {
        for (auto const& part : scene.parts) {
            if (part.id != part_id)
                continue;
            auto answer = part_to_json(part);
            put_in_order(answer, "sceneId", json::Value(scene.id));
            return answer;
        }
    }
    return json::Value();
}

}

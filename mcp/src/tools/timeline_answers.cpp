#include "tools/timeline_answers.h"

#include "timeline/timeline_json.h"
#include "timeline/timeline_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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

template<typename SceneRecord>
json::Value scene_at(SceneRecord&& scene, double start)
{
    auto answer = scene_to_json(std::forward<SceneRecord>(scene));
    put_in_order(answer, "start", seconds(start));
    return answer;
}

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

json::Value timeline_answer(std::string_view folder, Timeline&& timeline)
{
    json::Array scenes;
    scenes.reserve(timeline.scenes.size());
    // One running sum: each start is the total of the scenes before it.
    double start = 0;
    for (auto& scene : timeline.scenes) {
        double const length = effective_length(scene);
        scenes.push_back(scene_at(std::move(scene), start));
        start += length;
    }
    json::Value answer = json::Value::object();
    answer.push("duration", seconds(start));
    answer.push("id", json::Value(std::move(timeline.id)));
    answer.push("scenes", json::Value(std::move(scenes)));
    answer.push("timeline", json::Value(folder));
    return answer;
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

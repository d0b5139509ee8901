#pragma once

// The answer forms the timeline tools share. Every object has its keys in
// ascending byte order as built, so the result needs no sorted copy of a
// long timeline. A length or start that is not a finite number is null.

#include "json/json.h"
#include "timeline/timeline.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::mcp {

// The tool result of {"duration", "id", "scenes": [scene answers],
// "timeline": folder}, written straight from the records as written_result
// writes it: a long timeline never becomes a value on the way.
[[nodiscard]] std::string timeline_result_text(std::string_view folder, Timeline const& timeline);

// A little over the length of that result's structured answer written
// pretty: a text that outgrows its guess is doubled and copied whole.
[[nodiscard]] std::size_t timeline_answer_guess(std::string_view folder, Timeline const& timeline);

// {"removed": true}
[[nodiscard]] json::Value removed_answer();

// The timeline's length: the sum of the scene durations that are finite
// and above 0.
[[nodiscard]] json::Value timeline_length(std::span<Scene const> scenes);

// The scene as the timeline format has it, plus "start": the seconds of
// the scenes before it. Null when no scene has the id.
[[nodiscard]] json::Value scene_answer(std::span<Scene const> scenes, std::string_view scene_id);

// The first part with the id in any scene, as the timeline format has it,
// plus "sceneId". Null when no part has the id.
[[nodiscard]] json::Value part_answer(Timeline const& timeline, std::string_view part_id);

}

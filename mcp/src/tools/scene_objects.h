#pragma once

// Reading the scene, part and option objects of add_scene, add_scenes and
// add_part. The checks run in a fixed order and the first refusal ends the
// reading; nothing is changed before every check has passed.

#include "batch/batch.h"
#include "json/json.h"
#include "tools/tool.h"

#include <string>
#include <vector>

namespace tarnwick::mcp {

// One scene object as a batch item: `parts` (each part's name, continues,
// options and trim_start), then index, title, script, notes and duration.
[[nodiscard]] Expected<BatchScene, ToolError> read_scene_item(json::Value const& object);

// `scenes` of add_scenes (null when not given), each element numbered from
// 0 in its refusal.
[[nodiscard]] Expected<std::vector<BatchScene>, ToolError> read_scenes_argument(json::Value const* scenes);

// `options`: none when absent; else a list whose elements are all objects,
// read later one by one.
[[nodiscard]] Expected<std::vector<json::Value const*>, ToolError> read_options_argument(json::Value const& object);

}

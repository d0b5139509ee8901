#pragma once

// The arguments several tools take, declared once (see argument.h).

#include "tools/argument.h"

#include <string_view>

namespace tarnwick::mcp {

inline constexpr std::string_view scene_id_text = "A scene id from get_timeline or add_scene, e.g. \"scene-3\".";
inline constexpr std::string_view line_id_text = "A line id from get_recording, e.g. \"line-3\".";

inline constexpr Text<Need::Required> timeline_path { "timeline", "The timeline folder's project path, e.g. \"Episode 1/Timeline\"." };
inline constexpr Text<Need::Required> scene_id { "scene_id", scene_id_text };
inline constexpr Text<Need::Required> part_id { "part_id", "A part id from get_timeline, add_scene or add_part, e.g. \"part-7\"." };
inline constexpr Text<Need::Required> option_id { "option_id", "A media option id, e.g. \"option-7\"." };
inline constexpr Text<Need::Required> recording_path { "recording", "The recording folder's project path, e.g. \"Episode 1/Narration\"." };
inline constexpr Text<Need::Required> line_id { "line_id", line_id_text };
inline constexpr std::string_view source_text = "A project path, an absolute file path, an https URL or a data: URL.";
inline constexpr Text<Need::Required> source { "source", source_text };

}

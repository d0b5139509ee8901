#pragma once

namespace tarnwick {

// The shortest scene the timeline edits accept, in seconds. The edits check
// it and the TooShort message quotes it, so both read this one value.
inline constexpr double min_scene_seconds = 0.25;

}

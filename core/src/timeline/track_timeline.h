#pragma once

#include "json/json.h"
#include "timeline/timeline.h"
#include "util/expected.h"

#include <string>

namespace tarnwick {

// Converts a version-2 document, whose sections lie on time tracks, into
// scenes and parts: a scene per picture section, with the voice and music
// sections that start during it. Fails with the reader's message, without
// a place.
[[nodiscard]] Expected<Timeline, std::string> convert_track_timeline(json::Value const& document);

}

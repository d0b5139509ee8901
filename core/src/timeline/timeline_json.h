#pragma once

// The text and value forms of a timeline document, and the reader that
// turns a generic JSON value (keys in byte order) back into the records.

#include "json/json.h"
#include "timeline/timeline.h"

#include <string>
#include <vector>

namespace tarnwick {

// The document text: two-space pretty JSON, own keys in declared order
// with absent optional fields left out, then the unknown keys in byte
// order, and one final line feed. Cannot fail.
//
// Whatever the records hold, the text always loads again: "type" is always
// "timeline" and "version" 4, a duration that is not a finite number is
// written as 0.0 (it plays as no time at all either way), and an unknown
// key that repeats an own key of its record is left out instead of being
// written a second time.
[[nodiscard]] std::string write_timeline_json(Timeline const& timeline);

// The same records as a generic JSON value (keys in byte order); "duration"
// and "trimStart" are null when not finite. An unknown key equal to an own
// key replaces the own value here.
[[nodiscard]] json::Value timeline_to_json(Timeline const& timeline);

// Reads a whole document given as a generic value. Fails with the reader's
// message ("missing field `id`", "invalid type: null, expected f64") and
// never gives anything partial. Neither the version nor the selections are
// checked here.
[[nodiscard]] json::Result<Timeline> decode_timeline(json::Value const& value);

// Reads a list of options; anything but an array (null included) is refused
// with the expectation "a sequence".
[[nodiscard]] json::Result<std::vector<MediaOption>> decode_media_options(json::Value const& value);

}

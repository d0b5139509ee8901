#pragma once

// The text and value forms of a timeline document, and the reader that
// turns a generic JSON value (keys in byte order) back into the records.

#include "json/json.h"
#include "timeline/timeline.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::json {
class PrettyWriter;
}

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

// Makes the records what loading their written text gives back, so a
// saved timeline can stand for its file without the file being read: a
// current type and version, 0.0 for a duration that is not finite, the
// unknown keys without those that repeat an own key and with their values
// in the generic form (floats that are not finite as null), and every
// selection naming an option as loading makes it. Answers false, with the
// records changed in part, where only reading the text tells: a text that
// is not valid UTF-8 (written replaced), a trim that is not finite
// (written as null, which does not load), an unknown value nested deeper
// than the reader reads.
[[nodiscard]] bool make_read_back_form(Timeline& timeline);

// The same records as a generic JSON value (keys in byte order); "duration"
// and "trimStart" are null when not finite. An unknown key equal to an own
// key replaces the own value here.
[[nodiscard]] json::Value timeline_to_json(Timeline const& timeline);

// One scene, or one part, in that same value form; a scene given as an
// rvalue gives up its texts instead of having them copied.
[[nodiscard]] json::Value scene_to_json(Scene const& scene);
[[nodiscard]] json::Value scene_to_json(Scene&& scene);
[[nodiscard]] json::Value part_to_json(Part const& part);

// Writes the scene's value form with `added` put in among its members in
// key order (replacing a member of that key): the bytes of that value
// written as pretty JSON, without building it. A long timeline's answer is
// written this way scene by scene.
void write_scene_json(json::PrettyWriter& out, Scene const& scene, json::Member const& added);

// Reads a whole document given as a generic value. Fails with the reader's
// message ("missing field `id`", "invalid type: null, expected f64") and
// never gives anything partial. Neither the version nor the selections are
// checked here.
[[nodiscard]] json::Result<Timeline> decode_timeline(json::Value const& value);

// The same for a document as json::parse gave it (not in the generic
// form), taking its strings instead of copying them. Answers nothing when
// the document repeats a key anywhere or fails to read: then only
// decode_timeline on its generic form gives the right answer (the message
// of the first fault in key order, the last of repeated keys). Leaves the
// document partly taken.
[[nodiscard]] std::optional<Timeline> take_timeline(json::Value& document);

// The same straight from a document's text, building no value: answers
// nothing in every case take_timeline does, and when the text is not one
// JSON value.
[[nodiscard]] std::optional<Timeline> read_timeline_text(std::string_view text);

// Reads a list of options; anything but an array (null included) is refused
// with the expectation "a sequence".
[[nodiscard]] json::Result<std::vector<MediaOption>> decode_media_options(json::Value const& value);

}

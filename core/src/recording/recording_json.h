#pragma once

// The JSON forms of a recording: the text of metadata.json and the value
// answered to requests. No store here: loading and saving a folder's file
// is recording_store.h.

#include "error/document_errors.h"
#include "json/json.h"
#include "recording/recording.h"
#include "util/expected.h"

#include <string>
#include <string_view>

namespace tarnwick {

// Reads the bytes of a metadata.json (invalid UTF-8 is replaced, not
// refused). Fails with Invalid (the reader's message, with line and column
// when the text is not JSON), NotRecording (not an object whose "type" is
// "recording") or TooNew (a "version" of 2 or more, checked before the
// rest of the content). A missing "version" reads as 1, a missing "id" as
// "recording"; keys the records do not know go to their `extra`.
[[nodiscard]] Expected<Recording, RecordingLoadError> parse_recording(std::string_view bytes);

// The pretty-printed text of metadata.json, two-space indent, ending with a
// line feed. Optional keys are left out when empty ("nextLine" 0, no title
// or direction, "kept" false, no peaks); extra keys follow the known ones,
// those that repeat a known key left out.
[[nodiscard]] std::string recording_json_text(Recording const& recording);

// The same content as a generic JSON value (object keys in ascending order).
[[nodiscard]] json::Value recording_to_json(Recording const& recording);

}

#pragma once

// Turning the text of a timeline folder's metadata.json, in any version this
// program knows, into a current timeline.

#include "error/document_errors.h"
#include "json/json.h"
#include "timeline/timeline.h"
#include "util/expected.h"

#include <optional>
#include <string_view>

namespace tarnwick {

// Reads, routes by "version" and upgrades a document, then normalises it.
// Fails with NotTimeline (not an object whose "type" is exactly
// "timeline"), MadeInOldApp (no plain whole version, or 0 or 1), TooNew
// (5 and above) or Unreadable (not JSON, with the place of the fault; or
// content that does not fit, without one). Never gives anything partial.
[[nodiscard]] Expected<Timeline, TimelineLoadError> parse_timeline(std::string_view text);

// A current document (version 4, type "timeline") read straight from its
// text and normalised, when nothing in it needs the generic form: no
// repeated key, no fault. Nothing otherwise; parse_timeline then gives the
// answer. What it reads equals what parse_timeline reads.
[[nodiscard]] std::optional<Timeline> read_current_timeline(std::string_view text);

// The same for a document the caller already read from `text` with
// json::parse; the text is parsed again only in the rare case that needs
// the generic form after all.
[[nodiscard]] Expected<Timeline, TimelineLoadError> parse_timeline(std::string_view text, json::Value document);

// The same answers by way of the generic form alone: slower, and the
// reference the direct read above must always agree with.
[[nodiscard]] Expected<Timeline, TimelineLoadError> parse_timeline_generic(std::string_view text);

// Makes the document current (type "timeline", version 4) and every part's
// selection name one of its options: the first one when it names none, no
// selection when the part has no options.
void normalize_timeline(Timeline& timeline);

// Gives every part of a version-3 document a "name" (from its "label", else
// its "kind" with the first letter upper-cased, else "Part") and drops
// "kind" and "label". Anything not shaped as expected is left alone.
[[nodiscard]] json::Value upgrade_timeline_v3(json::Value document);

}

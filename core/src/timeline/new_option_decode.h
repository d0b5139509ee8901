#pragma once

// Wire decoders of the records inside timeline edits: the media option of
// addOption and the parts of addScene. Each takes the object form or the
// array form (members in declared order). Failures are one bare line, the
// same texts as the request decoders, with no position appended.

#include "json/json.h"
#include "timeline/timeline_op.h"

#include <vector>

namespace tarnwick {

// {"path", "label"?, "prompt"?, "model"?} or [path, label?, prompt?, model?];
// null stands for an absent label, prompt or model.
[[nodiscard]] json::Result<NewOption> decode_new_option(json::Value const& value);

// {"name", "continues"?} or [name, continues?]; `continues` defaults to
// false but refuses null.
[[nodiscard]] json::Result<NewPart> decode_new_part(json::Value const& value);

// An array of parts, in order; the first refused element refuses the list.
[[nodiscard]] json::Result<std::vector<NewPart>> decode_new_parts(json::Value const& value);

}

#pragma once

// The wire decoder of a timeline edit (the `op` of an editTimeline
// request): an object tagged by "op", or an array whose first element is
// the operation; the operation is named by its name or by its place in the
// family. A failure is one bare line with no position appended.

#include "json/json.h"
#include "timeline/timeline_op.h"

namespace tarnwick {

[[nodiscard]] json::Result<TimelineOp> decode_timeline_op(json::Value const& value);

}

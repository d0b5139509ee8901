#pragma once

// The wire decoder of a recording script edit (the `op` of an
// editRecording request): an object tagged by "op", or an array whose first
// element is the operation; the operation is named by its name or by its
// place in the family. A failure is one bare line with no position appended.

#include "json/json.h"
#include "recording/recording_op.h"

namespace tarnwick {

// A short array form reports the position of the first required member it
// lacks, optional members before it counting as left out: ["addLine"] is
// "invalid length 2" (`text` is third).
[[nodiscard]] json::Result<RecordingOp> decode_recording_op(json::Value const& value);

}

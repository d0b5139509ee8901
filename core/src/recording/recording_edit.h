#pragma once

// The answer of a recording edit or a new take: the recording as saved and
// what the edit did.

#include "json/json.h"
#include "recording/recording.h"
#include "recording/recording_op.h"

namespace tarnwick {

struct RecordingEdit {
    Recording recording;
    RecordingApplied applied;
};

// {"recording": recording_to_json(...), "applied": {"kind": ..., "id": ...}},
// with "id" only for the kinds line and take.
[[nodiscard]] json::Value recording_edit_json(RecordingEdit const& edit);

}

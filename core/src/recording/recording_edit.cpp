#include "recording/recording_edit.h"

#include "recording/recording_json.h"

#include <string>

namespace tarnwick {

json::Value recording_edit_json(RecordingEdit const& edit)
{
    auto applied = json::Value::object();
    applied.set("kind", edit.applied.kind());
    if (!edit.applied.is<RecordingApplied::Nothing>())
        applied.set("id", std::string(edit.applied.id()));

    auto answer = json::Value::object();
    answer.set("applied", std::move(applied));
    answer.set("recording", recording_to_json(edit.recording));
    return answer.canonical();
}

}

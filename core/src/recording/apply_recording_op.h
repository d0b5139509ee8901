#pragma once

// Applying script edits and new takes to a recording in memory. Nothing
// here reads or writes files; recording_store.h saves the result.

#include "error/document_errors.h"
#include "recording/recording.h"
#include "recording/recording_op.h"
#include "util/expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// The fields of a new take. `path` is the take file relative to the
// recording folder; the caller fills it in once the file is written.
struct TakeInput {
    std::string path;
    std::string recorded_at;
    std::string text;
    std::vector<std::uint8_t> peaks;
    double duration { 0.0 };

    // The fields an addTake request gives; `path` is the handler's.
    static constexpr std::string_view NAME = "TakeInput";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("duration", Presence::Required, &TakeInput::duration),
            json::field("recordedAt", Presence::Defaulted, &TakeInput::recorded_at),
            json::field("text", Presence::Defaulted, &TakeInput::text),
            json::field("peaks", Presence::Defaulted, &TakeInput::peaks));
    }
};

// Applies one edit. On an error the recording is left exactly as it was.
// addLine answers Line with the new id; the other edits answer Nothing.
[[nodiscard]] Expected<RecordingApplied, RecordingEditError> apply_recording_op(Recording& recording, RecordingOp const& op);

// The first line whose id is exactly `line_id`, or nullptr.
[[nodiscard]] Line* find_line(std::vector<Line>& lines, std::string_view line_id);
[[nodiscard]] Line const* find_line(std::vector<Line> const& lines, std::string_view line_id);

// Appends a take to the line and answers its id, one above every numbered
// take id of every line. Refuses a duration that is not finite and above 0
// (TakeTooShort) and a missing line (NoLine); then nothing is changed.
// Blank words are replaced by the line's text; peaks above 100 become 100.
[[nodiscard]] Expected<std::string, RecordingEditError> append_take(std::vector<Line>& lines, std::string_view line_id, TakeInput input);

}

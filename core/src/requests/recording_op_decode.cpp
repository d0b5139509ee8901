/*
 * Decodes one recording operation, chosen by the name or index under "op". An array that is too
 * short reports the missing field's position, not its own length.
 */
#include "requests/recording_op_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<RecordingOp> decode_recording_op(json::Value const& value)
{
    static constexpr json::Tagging family { "RecordingOp", "op", json::TagForms::NameOrIndex, json::ShortCount::FieldPosition };
    RecordingOp op;
    auto read = json::decode_tagged(value, op, family, json::MemberOrder::Generic);
    if (!read.ok())
        return json::without_position(std::move(read).error());
    return op;
}

}

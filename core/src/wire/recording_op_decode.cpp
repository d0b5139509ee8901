#include "wire/recording_op_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<RecordingOp> decode_recording_op(json::Value const& value)
{
    static constexpr json::Tagging family { "RecordingOp", "op", json::TagForms::NameOrIndex, json::ShortCount::FieldPosition };
    return json::without_position(json::decode_tagged<RecordingOp>(value, family, json::MemberOrder::Generic));
}

}

/*
 * Decodes one timeline operation into `op.kind`, chosen by the name or index under "op". An array
 * that is too short reports how many elements it had.
 */
#include "requests/timeline_op_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<TimelineOp> decode_timeline_op(json::Value const& value)
{
    static constexpr json::Tagging family { "TimelineOp", "op", json::TagForms::NameOrIndex, json::ShortCount::ElementsGiven };
    TimelineOp op;
    auto read = json::decode_tagged(value, op.kind, family, json::MemberOrder::Generic);
    if (!read.ok())
        return json::without_position(std::move(read).error());
    return op;
}

}

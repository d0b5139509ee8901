#include "timeline/timeline_op_decode.h"

#include "json/record.h"

namespace tarnwick {

json::Result<TimelineOp> decode_timeline_op(json::Value const& value)
{
    static constexpr json::Tagging family { "TimelineOp", "op", json::TagForms::NameOrIndex, json::ShortCount::ElementsGiven };
    auto kind = json::decode_tagged<TimelineOp::Kind>(value, family, json::MemberOrder::Generic);
    if (!kind.ok())
        return json::without_position(std::move(kind).error());
    return TimelineOp { std::move(kind).value() };
}

}

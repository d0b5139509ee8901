#include "requests/recording_op_decode.h"

#include "requests/wire_fields.h"

#include <array>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

using wire::field;
using wire::FieldRule;
using wire::Presence;

// In the order of RecordingOp; a number on the wire is an index here.
constexpr std::array<std::string_view, 5> OPERATION_NAMES { "addLine", "updateLine", "moveLine", "removeLine", "keepTake" };
constexpr std::array<std::string_view, 5> ALTERNATIVE_NAMES { "AddLine", "UpdateLine", "MoveLine", "RemoveLine", "KeepTake" };
static_assert(OPERATION_NAMES.size() == std::variant_size_v<RecordingOp>);

auto const read_text = [](json::Value const& value) { return json::read_string(value); };
auto const read_position = [](json::Value const& value) { return json::read_usize(value); };
auto const read_flag = [](json::Value const& value) { return json::read_bool(value); };

std::vector<FieldRule> emplace_fields(RecordingOp& op, std::size_t index)
{
    switch (index) {
    case 0: {
        auto& add = op.emplace<AddLine>();
        return {
            field("index", Presence::Optional, add.index, read_position),
            field("title", Presence::Optional, add.title, read_text),
            field("text", Presence::Required, add.text, read_text),
            field("direction", Presence::Optional, add.direction, read_text),
        };
    }
    case 1: {
        auto& update = op.emplace<UpdateLine>();
        return {
            field("lineId", Presence::Required, update.line_id, read_text),
            field("title", Presence::Optional, update.title, read_text),
            field("text", Presence::Optional, update.text, read_text),
            field("direction", Presence::Optional, update.direction, read_text),
        };
    }
    case 2: {
        auto& move = op.emplace<MoveLine>();
        return {
            field("lineId", Presence::Required, move.line_id, read_text),
            field("index", Presence::Required, move.index, read_position),
        };
    }
    case 3: {
        auto& remove = op.emplace<RemoveLine>();
        return { field("lineId", Presence::Required, remove.line_id, read_text) };
    }
    default: {
        auto& keep = op.emplace<KeepTake>();
        return {
            field("takeId", Presence::Required, keep.take_id, read_text),
            field("kept", Presence::Required, keep.kept, read_flag),
        };
    }
    }
}

}

json::Result<RecordingOp> decode_recording_op(json::Value const& value)
{
    static constexpr wire::TaggedFamily family { "RecordingOp", OPERATION_NAMES, ALTERNATIVE_NAMES, wire::ShortCount::FieldPosition };
    RecordingOp op;
    auto read = wire::read_tagged(value, family, [&](std::size_t index) { return emplace_fields(op, index); });
    if (!read.ok())
        return std::move(read).error();
    return op;
}

}

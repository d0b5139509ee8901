#include "requests/timeline_op_decode.h"

#include "requests/new_option_decode.h"
#include "requests/wire_fields.h"

#include <array>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

using wire::field;
using wire::FieldRule;
using wire::Presence;

// In the order of TimelineOp::Kind; a number on the wire is an index here.
constexpr std::array<std::string_view, 12> OPERATION_NAMES {
    "addScene", "updateScene", "moveScene", "removeScene", "addPart", "updatePart",
    "movePart", "removePart", "addOption", "selectOption", "stepOption", "removeOption",
};
constexpr std::array<std::string_view, 12> ALTERNATIVE_NAMES {
    "AddScene", "UpdateScene", "MoveScene", "RemoveScene", "AddPart", "UpdatePart",
    "MovePart", "RemovePart", "AddOption", "SelectOption", "StepOption", "RemoveOption",
};
static_assert(OPERATION_NAMES.size() == std::variant_size_v<TimelineOp::Kind>);

auto const read_text = [](json::Value const& value) { return json::read_string(value); };
auto const read_position = [](json::Value const& value) { return json::read_usize(value); };
auto const read_seconds = [](json::Value const& value) { return json::read_f64(value); };
auto const read_flag = [](json::Value const& value) { return json::read_bool(value); };
auto const read_step = [](json::Value const& value) { return json::read_i32(value); };
auto const read_parts = [](json::Value const& value) { return decode_new_parts(value); };
auto const read_option = [](json::Value const& value) { return decode_new_option(value); };

// Emplaces the alternative `index` in `kind` and answers its fields in
// declared order, bound to the emplaced record.
std::vector<FieldRule> emplace_fields(TimelineOp::Kind& kind, std::size_t index)
{
    switch (index) {
    case 0: {
        auto& op = kind.emplace<TimelineOp::AddScene>();
        return {
            field("index", Presence::Optional, op.index, read_position),
            field("title", Presence::Optional, op.title, read_text),
            field("script", Presence::Optional, op.script, read_text),
            field("notes", Presence::Optional, op.notes, read_text),
            field("duration", Presence::Optional, op.duration, read_seconds),
            field("parts", Presence::Defaulted, op.parts, read_parts),
        };
    }
    case 1: {
        auto& op = kind.emplace<TimelineOp::UpdateScene>();
        return {
            field("sceneId", Presence::Required, op.scene_id, read_text),
            field("title", Presence::Optional, op.title, read_text),
            field("script", Presence::Optional, op.script, read_text),
            field("notes", Presence::Optional, op.notes, read_text),
            field("duration", Presence::Optional, op.duration, read_seconds),
        };
    }
    case 2: {
        auto& op = kind.emplace<TimelineOp::MoveScene>();
        return {
            field("sceneId", Presence::Required, op.scene_id, read_text),
            field("index", Presence::Required, op.index, read_position),
        };
    }
    case 3: {
        auto& op = kind.emplace<TimelineOp::RemoveScene>();
        return { field("sceneId", Presence::Required, op.scene_id, read_text) };
    }
    case 4: {
        auto& op = kind.emplace<TimelineOp::AddPart>();
        return {
            field("sceneId", Presence::Required, op.scene_id, read_text),
            field("name", Presence::Required, op.name, read_text),
            field("index", Presence::Optional, op.index, read_position),
            field("continues", Presence::Defaulted, op.continues, read_flag),
        };
    }
    case 5: {
        auto& op = kind.emplace<TimelineOp::UpdatePart>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("name", Presence::Optional, op.name, read_text),
            field("trimStart", Presence::Optional, op.trim_start, read_seconds),
            field("continues", Presence::Optional, op.continues, read_flag),
        };
    }
    case 6: {
        auto& op = kind.emplace<TimelineOp::MovePart>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("index", Presence::Required, op.index, read_position),
        };
    }
    case 7: {
        auto& op = kind.emplace<TimelineOp::RemovePart>();
        return { field("partId", Presence::Required, op.part_id, read_text) };
    }
    case 8: {
        auto& op = kind.emplace<TimelineOp::AddOption>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("option", Presence::Required, op.option, read_option),
            field("select", Presence::Defaulted, op.select, read_flag),
        };
    }
    case 9: {
        auto& op = kind.emplace<TimelineOp::SelectOption>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("optionId", Presence::Required, op.option_id, read_text),
        };
    }
    case 10: {
        auto& op = kind.emplace<TimelineOp::StepOption>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("delta", Presence::Required, op.delta, read_step),
        };
    }
    default: {
        auto& op = kind.emplace<TimelineOp::RemoveOption>();
        return {
            field("partId", Presence::Required, op.part_id, read_text),
            field("optionId", Presence::Required, op.option_id, read_text),
        };
    }
    }
}

}

json::Result<TimelineOp> decode_timeline_op(json::Value const& value)
{
    static constexpr wire::TaggedFamily family { "TimelineOp", OPERATION_NAMES, ALTERNATIVE_NAMES, wire::ShortCount::ElementsGiven };
    TimelineOp op;
    auto read = wire::read_tagged(value, family, [&](std::size_t index) { return emplace_fields(op.kind, index); });
    if (!read.ok())
        return std::move(read).error();
    return op;
}

}

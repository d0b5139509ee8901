/*
 * Decodes options and parts from JSON that may be an object or an array. Both forms share one
 * table of fields, which says where each value goes and whether it may be left out; the readers in
 * wire_fields walk that table.
 */
#include "requests/new_option_decode.h"

#include "requests/wire_fields.h"

#include <array>

namespace tarnwick {

namespace {

using wire::field;
using wire::Presence;

auto const read_text = [](json::Value const& value) { return json::read_string(value); };
auto const read_flag = [](json::Value const& value) { return json::read_bool(value); };

}

json::Result<NewOption> decode_new_option(json::Value const& value)
{
    if (!value.is_object() && !value.is_array())
        return wire::bare(json::invalid_type(value, "struct NewOption"));

    // The rules write into this option, so it must outlive `fields`.
    NewOption option;
    // The order here is the order of the array form: ["a", "b"] sets path and label. Moving a row
    // changes what such arrays mean.
    std::array const fields {
        field("path", Presence::Required, option.path, read_text),
        field("label", Presence::Optional, option.label, read_text),
        field("prompt", Presence::Optional, option.prompt, read_text),
        field("model", Presence::Optional, option.model, read_text),
    };
    auto read = value.is_object()
        ? wire::read_members(wire::sorted_members(value), fields)
        : wire::read_elements(value.as_array(), fields, "struct NewOption with 4 elements", wire::ShortCount::ElementsGiven);
    if (!read.ok())
        return std::move(read).error();
    return option;
}

json::Result<NewPart> decode_new_part(json::Value const& value)
{
    if (!value.is_object() && !value.is_array())
        return wire::bare(json::invalid_type(value, "struct NewPart"));

    NewPart part;
    // A defaulted flag may be left out but not null: unlike an optional field, its null goes to
    // read_flag.
    std::array const fields {
        field("name", Presence::Required, part.name, read_text),
        field("continues", Presence::Defaulted, part.continues, read_flag),
    };
    auto read = value.is_object()
        ? wire::read_members(wire::sorted_members(value), fields)
        : wire::read_elements(value.as_array(), fields, "struct NewPart with 2 elements", wire::ShortCount::ElementsGiven);
    if (!read.ok())
        return std::move(read).error();
    return part;
}

json::Result<std::vector<NewPart>> decode_new_parts(json::Value const& value)
{
    if (!value.is_array())
        return wire::bare(json::invalid_type(value, "a sequence"));
    std::vector<NewPart> parts;
    parts.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        auto part = decode_new_part(element);
        // One bad part fails the whole list; an empty array gives an empty list.
        if (!part.ok())
            return std::move(part).error();
        parts.push_back(std::move(part).value());
    }
    return parts;
}

}

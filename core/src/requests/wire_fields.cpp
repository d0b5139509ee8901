/*
 * Reads JSON into fields through tables of rules, from objects by key or from arrays by position.
 * For a tagged value, read_tagged finds the tag first, asks the caller for that alternative's
 * rules, and gives what is left to read_members or read_elements. Reading stops at the first
 * error, and fields read before it stay written.
 */
#include "requests/wire_fields.h"

#include <algorithm>

namespace tarnwick::wire {

Error bare(Error error)
{
    return json::without_position(std::move(error));
}

Result<std::size_t> read_tag(Value const& tag, std::span<std::string_view const> names, TagForms forms)
{
    auto index = json::read_tag(tag, names, forms);
    if (!index.ok())
        return bare(std::move(index).error());
    return index;
}

Result<void> read_members(std::span<Member const* const> members, std::span<FieldRule const> fields)
{
    // One mark for each rule, so that missing fields are looked for only after the given members
    // have been read: a bad value is reported before a missing key.
    std::vector<bool> given(fields.size(), false);
    for (auto const* member : members) {
        auto rule = std::find_if(fields.begin(), fields.end(), [&](FieldRule const& f) { return f.key == member->key; });
        // Unknown keys are ignored.
        if (rule == fields.end())
            continue;
        auto index = static_cast<std::size_t>(rule - fields.begin());
        given[index] = true;
        // Null leaves an optional field as it was; for any other field it goes to the reader.
        if (rule->presence == Presence::Optional && member->value.is_null())
            continue;
        auto read = rule->read(member->value);
        if (!read.ok())
            return read;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].presence == Presence::Required && !given[i])
            return json::missing_field(fields[i].key);
    }
    return {};
}

Result<void> read_elements(std::span<Value const> elements, std::span<FieldRule const> fields,
    std::string_view short_expectation, ShortCount count)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto const& rule = fields[i];
        if (i >= elements.size()) {
            // Optional and defaulted fields left off keep their defaults; a
            // required one is never filled in silently.
            if (rule.presence == Presence::Required) {
                // The two counts differ when optional fields come before the missing one. With one
                // element given and rules required, optional, required, the loop fails at i = 2:
                // ElementsGiven reports 1, the other count 2.
                auto number = count == ShortCount::ElementsGiven ? elements.size() : i;
                return json::invalid_length(number, short_expectation);
            }
            continue;
        }
        Value const& element = elements[i];
        if (rule.presence == Presence::Optional && element.is_null())
            continue;
        auto read = rule.read(element);
        if (!read.ok())
            return read;
    }
    // Checked last, so a bad element is reported before a surplus. Unlike unknown keys, extra
    // elements are an error.
    if (elements.size() > fields.size())
        return json::invalid_length(elements.size(), elements_in_sequence(fields.size()));
    return {};
}

Result<std::vector<std::uint8_t>> read_bytes(Value const& value)
{
    if (!value.is_array())
        return bare(json::invalid_type(value, "a sequence"));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value.as_array().size());
    for (auto const& element : value.as_array()) {
        // One element that is not a byte fails the whole array.
        auto byte = json::read_u8(element);
        if (!byte.ok())
            return bare(std::move(byte).error());
        bytes.push_back(byte.value());
    }
    return bytes;
}

// Separates the tag from the other members, which keep their sorted order. Both parts hold
// pointers rather than copies; read_tagged takes a null `tag` to mean that the key was absent.
TaggedMembers split_tag(Value const& object, std::string_view tag_key)
{
    TaggedMembers split;
    auto members = sorted_members(object);
    split.rest.reserve(members.size());
    for (auto const* member : members) {
        if (member->key == tag_key)
            split.tag = member;
        else
            split.rest.push_back(member);
    }
    return split;
}

Result<void> read_tagged(
    Value const& value, TaggedFamily const& family, std::function<std::vector<FieldRule>(std::size_t)> const& choose)
{
    if (value.is_object()) {
        auto split = split_tag(value, "op");
        if (split.tag == nullptr)
            return json::missing_field("op");
        auto index = wire::read_tag(split.tag->value, family.tags, TagForms::NameOrIndex);
        if (!index.ok())
            return std::move(index).error();
        auto fields = choose(index.value());
        return read_members(split.rest, fields);
    }
    if (value.is_array()) {
        auto const& elements = value.as_array();
        // Also guards the call to front() below.
        if (elements.empty())
            return json::missing_field("op");
        auto index = wire::read_tag(elements.front(), family.tags, TagForms::NameOrIndex);
        if (!index.ok())
            return std::move(index).error();
        // The rules depend on the alternative, so they can be chosen only once the tag is known.
        auto fields = choose(index.value());
        auto description = variant_description(family.family, family.alternatives[index.value()], fields.size());
        // The tag is cut off first, so positions and lengths in errors count fields only: a tag
        // and one value count as 1.
        return read_elements(std::span(elements).subspan(1), fields, description, family.short_count);
    }
    return bare(json::invalid_type(value, "internally tagged enum " + std::string(family.family)));
}

}

#include "update/record_fields.h"

#include <vector>

namespace tarnwick::update {

namespace {

json::Result<void> read_value(FieldRule const& rule, json::Value const& value)
{
    if (rule.presence == Presence::Optional && value.is_null())
        return {};
    return rule.read(value);
}

json::Result<void> read_members(json::Value const& object, std::span<FieldRule const> rules)
{
    std::vector<bool> seen(rules.size(), false);
    for (auto const& member : object.as_object()) {
        std::size_t index = 0;
        while (index < rules.size() && rules[index].key != member.key)
            ++index;
        if (index == rules.size())
            continue;
        if (seen[index])
            return json::duplicate_field(member.key, member.key_end);
        seen[index] = true;
        auto read = read_value(rules[index], member.value);
        if (!read.ok())
            return read;
    }
    for (std::size_t index = 0; index < rules.size(); ++index) {
        if (!seen[index] && rules[index].presence == Presence::Required)
            return json::missing_field(rules[index].key, object.end());
    }
    return {};
}

json::Result<void> read_elements(json::Value const& array, std::span<FieldRule const> rules, std::string_view name)
{
    auto const& elements = array.as_array();
    for (std::size_t index = 0; index < rules.size(); ++index) {
        if (index < elements.size()) {
            auto read = read_value(rules[index], elements[index]);
            if (!read.ok())
                return read;
            continue;
        }
        if (rules[index].presence != Presence::Defaulted) {
            std::string expected = std::string(name) + " with " + std::to_string(rules.size()) + " elements";
            return json::invalid_length(elements.size(), expected, array.end());
        }
    }
    if (elements.size() > rules.size())
        return json::invalid_length(elements.size(), "fewer elements in array", array.end());
    return {};
}

}

json::Result<void> read_record(json::Value const& value, std::span<FieldRule const> rules, std::string_view name)
{
    if (value.is_object())
        return read_members(value, rules);
    if (value.is_array())
        return read_elements(value, rules, name);
    return json::invalid_type(value, name);
}

FieldRule text_field(std::string_view key, std::string& out)
{
    return bound_field(key, Presence::Required, out, json::read_string);
}

FieldRule optional_text_field(std::string_view key, std::optional<std::string>& out)
{
    return bound_field(key, Presence::Optional, out, json::read_string);
}

FieldRule u64_field(std::string_view key, Presence presence, std::uint64_t& out)
{
    return bound_field(key, presence, out, json::read_u64);
}

FieldRule optional_u64_field(std::string_view key, std::optional<std::uint64_t>& out)
{
    return bound_field(key, Presence::Optional, out, json::read_u64);
}

}

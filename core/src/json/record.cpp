/*
 * Does the record reader's work that needs no template: ordering members, resolving tags and
 * wording errors. For a tagged family, the templates separate the tag from the other members, then
 * use the index from read_tag to choose which alternative to fill. No state is kept between calls.
 */
#include "json/record.h"

#include <algorithm>

namespace tarnwick::json {

Error without_position(Error error)
{
    error.position = {};
    return error;
}

std::vector<Member const*> sorted_members(Value const& object)
{
    auto const& members = object.as_object();
    // Pointers into `object`, so the result is usable only while its members stay in place.
    std::vector<Member const*> order;
    order.reserve(members.size());
    for (auto const& member : members)
        order.push_back(&member);
    // Stable, so of a repeated key the last one written ends its run.
    std::stable_sort(order.begin(), order.end(), [](Member const* a, Member const* b) {
        return std::string_view(a->key) < std::string_view(b->key);
    });
    std::vector<Member const*> kept;
    kept.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Keys b, a, b sort to a, b, b; the first b is skipped and the later one kept.
        if (i + 1 < order.size() && order[i]->key == order[i + 1]->key)
            continue;
        kept.push_back(order[i]);
    }
    return kept;
}

std::string variant_description(std::string_view family, std::string_view name, std::size_t fields)
{
    std::string text = "struct variant ";
    text += family;
    text += "::";
    text += name;
    text += " with ";
    text += std::to_string(fields);
    // Zero also takes the plural.
    text += fields == 1 ? " element" : " elements";
    return text;
}

std::string elements_in_sequence(std::size_t count)
{
    if (count == 1)
        return "1 element in sequence";
    return std::to_string(count) + " elements in sequence";
}

Result<std::size_t> read_tag(Value const& tag, std::span<std::string_view const> names, TagForms forms)
{
    if (tag.is_string()) {
        auto const& text = tag.as_string();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == text)
                return i;
        }
        return unknown_variant(text, names, tag.end());
    }
    // Under NameOnly, even an in-range number falls through to the invalid type error.
    if (forms == TagForms::NameOrIndex && tag.is_number() && tag.as_number().is_unsigned()) {
        auto index = tag.as_number().as_unsigned();
        // Checked before the cast, so narrowing cannot turn a huge index into a valid one.
        if (index < names.size())
            return static_cast<std::size_t>(index);
        return invalid_value(tag, "variant index 0 <= i < " + std::to_string(names.size()));
    }
    return invalid_type(tag, "variant identifier");
}

namespace detail {

Error judged_by_generic_reader()
{
    return Error { "the generic reader judges this value" };
}

}

}

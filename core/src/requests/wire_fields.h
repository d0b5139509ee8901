#pragma once

// Shared machinery of the request decoders: the members of an object in the
// order they are judged, the field rules of a record, and reading a record
// from its object or array form. Private to the request decoders.
//
// Every error these helpers answer is the bare message: the front end shows
// it after its own lead-in, so no position is appended.

#include "json/decode.h"
#include "json/json.h"
#include "json/record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::wire {

using json::Error;
using json::Member;
using json::Value;

template<typename T>
using Result = json::Result<T>;

// The error without its position.
[[nodiscard]] Error bare(Error error);

using json::elements_in_sequence;
using json::ShortCount;
using json::sorted_members;
using json::TagForms;
using json::variant_description;

// The index of the alternative that `tag` names: a string equal to one of
// `names`, or (NameOrIndex) a non-negative integer below their count.
[[nodiscard]] Result<std::size_t> read_tag(Value const& tag, std::span<std::string_view const> names, TagForms forms);

enum class Presence {
    // Must be given; null is a wrong kind.
    Required,
    // Null and absence both leave the field absent.
    Optional,
    // Absence keeps the default; null is a wrong kind.
    Defaulted,
};

struct FieldRule {
    std::string_view key;
    Presence presence;
    // Reads a value into the record; never called with null for Optional.
    std::function<Result<void>(Value const&)> read;
};

// Binds a reader answering Result<T> to a place in the record.
template<typename Out, typename Read>
FieldRule field(std::string_view key, Presence presence, Out& out, Read read)
{
    return FieldRule { key, presence, [&out, read](Value const& value) -> Result<void> {
                          auto result = read(value);
                          if (!result.ok())
                              return bare(std::move(result).error());
                          out = std::move(result).value();
                          return {};
                      } };
}

// Object form: visits `members` in their order, reads the members whose key
// names a field (others are skipped unread), then reports the first
// required field in declared order that was not given.
[[nodiscard]] Result<void> read_members(std::span<Member const* const> members, std::span<FieldRule const> fields);

// Array form: the k-th element is the k-th field. A missing required
// element is "invalid length" with `short_expectation`; elements left over
// after every field was read are "invalid length" with "N elements in
// sequence".
[[nodiscard]] Result<void> read_elements(std::span<Value const> elements, std::span<FieldRule const> fields,
    std::string_view short_expectation, ShortCount count);

// An object's members in the generic order, the tag (the member named
// `tag_key`, or nullptr) apart from the rest.
struct TaggedMembers {
    Member const* tag { nullptr };
    std::vector<Member const*> rest;
};
[[nodiscard]] TaggedMembers split_tag(Value const& object, std::string_view tag_key);

// An operation family whose alternative is named by an "op" tag.
struct TaggedFamily {
    // "TimelineOp"
    std::string_view family;
    // What the tag may name, in the family's order (an index counts too).
    std::span<std::string_view const> tags;
    // The alternatives' names in messages, in the same order.
    std::span<std::string_view const> alternatives;
    // Which count a short array form reports.
    ShortCount short_count;
};

// Reads an operation of `family`: an object whose "op" member is the tag,
// or an array whose first element is; `choose(index)` makes that
// alternative and answers the rules of its fields, which are then read
// from the other members or elements.
[[nodiscard]] Result<void> read_tagged(
    Value const& value, TaggedFamily const& family, std::function<std::vector<FieldRule>(std::size_t)> const& choose);

// Readers of the field types shared by the request forms.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_bytes(Value const& value);

}

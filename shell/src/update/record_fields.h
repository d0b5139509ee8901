#pragma once

// Reading the self-updater's JSON records (build records, runs, platform
// builds, the update record) by a table of their fields, in the field
// rules of the request decoders. Unlike those, a record is read in the
// order its members are written: a known key given twice is refused where
// it stands again, the first fault met ends the reading, unknown keys are
// skipped, and the first required key that never came is reported in
// declared order. Faults keep their place in the text.
// FIXME: one public record reader in json/ is to serve every decoder.

#include "requests/wire_fields.h"
#include "json/decode.h"
#include "json/json.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::update {

using wire::FieldRule;
using wire::Presence;

// An object, or an array whose element k is field k: too few elements
// (a Defaulted field may be left off the end) is "invalid length N,
// expected {name} with {count} elements", too many "invalid length N,
// expected fewer elements in array". Any other value is "invalid type: …,
// expected {name}".
[[nodiscard]] json::Result<void> read_record(json::Value const& value, std::span<FieldRule const> rules,
    std::string_view name);

// A record of type T read by the rules `make_rules(record)` gives for a
// fresh record.
template<typename T, typename MakeRules>
[[nodiscard]] json::Result<T> read_record_as(json::Value const& value, std::string_view name, MakeRules make_rules)
{
    T record {};
    auto const rules = make_rules(record);
    auto read = read_record(value, rules, name);
    if (!read.ok())
        return std::move(read).error();
    return record;
}

// Field readers, each binding a place in the record; they keep positions.
[[nodiscard]] FieldRule text_field(std::string_view key, std::string& out);
[[nodiscard]] FieldRule optional_text_field(std::string_view key, std::optional<std::string>& out);
[[nodiscard]] FieldRule u64_field(std::string_view key, Presence presence, std::uint64_t& out);
[[nodiscard]] FieldRule optional_u64_field(std::string_view key, std::optional<std::uint64_t>& out);

// A field read by `read`, a function of the value giving a Result of the
// field's type.
template<typename T, typename Read>
[[nodiscard]] FieldRule bound_field(std::string_view key, Presence presence, T& out, Read read)
{
    return FieldRule { key, presence, [&out, read](json::Value const& value) -> json::Result<void> {
                          auto result = read(value);
                          if (!result.ok())
                              return std::move(result).error();
                          out = std::move(result).value();
                          return {};
                      } };
}

}

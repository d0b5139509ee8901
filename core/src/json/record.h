#pragma once

// The record reader: typed records filled from JSON, with the messages of
// a Rust-style deserializer ("missing field `id`", "duplicate field `id`",
// "invalid type: null, expected a string", "invalid length 1, expected
// struct NewPart with 2 elements") at the positions the reader recorded.
//
// A record type says once how it reads, next to its members:
//
//     struct Clip {
//         std::string path;
//         std::optional<std::string> label;
//         json::Extra extra; // only where the document keeps unknown keys
//
//         static constexpr std::string_view NAME = "Clip";
//         static constexpr auto fields()
//         {
//             using json::Presence;
//             return json::fields(json::field("path", Presence::Required, &Clip::path),
//                 json::field("label", Presence::Optional, &Clip::label),
//                 json::extra_members(&Clip::extra));
//         }
//     };
//
//     json::Result<Clip> clip = json::decode<Clip>(value);
//
// New decoders (the agent tools' arguments, the shell's and the updater's
// records) are written this way; see timeline/timeline.h and
// recording/recording.h for documents, wire/project_request.h for a tagged
// family, project/manifest.h and services/project_scan.h for named readers.
//
// Each field is read by its type: std::string, bool, double, the integers
// (u8, u32, i32, u64), std::optional<T> (null is absent), std::vector<T>
// ("a sequence"), and other record types. A fourth argument to `field`
// names another reader, any `Result<T>(Value const&)` (json::read_usize
// for a position, a tagged family's decoder, a lenient reader).
//
// Presence: Required fields must be there (the first missing one in
// declared order is "missing field", placed at the record's closing
// brace); Optional ones may be absent or null; Defaulted ones may be
// absent, but a null is a wrong kind.
//
// Members are judged in the order given by MemberOrder. Members whose key
// the record does not name are skipped unread, or, when the record lists
// `extra_members`, kept there with their values in the generic form
// (containers canonical); such a key written twice is refused unless the
// record says RepeatedExtra::LastCounts. `flattened(&R::sub)` reads a
// nested record from the same members after the record's own fields.
//
// A record without extra or flattened members also reads from an array,
// the k-th element being the k-th field; elements left over are "invalid
// length N, expected M elements in sequence", or what the record's
// `static constexpr std::string_view LONG_ARRAY` says is expected. Optional
// and Defaulted fields may be left off the end, unless the record says
// `static constexpr json::LeftOff LEFT_OFF = json::LeftOff::DefaultedOnly`. An
// operation family (a std::variant whose alternatives are records that
// also carry `static constexpr std::string_view TAG`) reads with
// decode_tagged.
//
// Besides a const Value, a record reads from a Value it may take strings
// from (decode_taking) and straight from text (decode_text): both read
// members as written, and any fault there (a repeated key, a wrong kind, a
// cursor that met something else) only says that the generic reader must
// judge the text; their messages are not meant to be shown.
//
// Messages carry the reader's positions; decoders whose messages follow a
// lead-in of their own answer them through without_position.

#include "json/cursor.h"
#include "json/decode.h"
#include "json/json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick::json {

enum class Presence {
    Required,
    Optional,
    Defaulted,
};

enum class MemberOrder {
    // As written; a key the record names that comes twice is "duplicate
    // field" at the second one's key.
    AsWritten,
    // The generic form's: ascending byte order of the keys, and of a
    // repeated key only the last.
    Generic,
};

// Which fields a record's array form may leave off its end; a required
// one never.
enum class LeftOff {
    OptionalOrDefaulted,
    // An optional field must be there, as null or a value.
    DefaultedOnly,
};

// Unknown members kept with their values; std::map orders std::string keys
// by their bytes, the order documents write them in.
using Extra = std::map<std::string, Value>;

// The field is read by its type.
struct ByType { };

// What a written document holds for a field (json/record_write.h).
enum class Saved {
    // The record's own value.
    AsHeld,
    // A new record's value, whatever this one holds: a saved document is
    // always a current one.
    AsNew,
    // For a number, 0.0 when it is not finite, where the null every other
    // form writes would not read back.
    Finite,
};

// When the writers of json/record_write.h write a field that is there (an
// absent optional one they leave out, unless it is AbsentAsNull).
enum class Written {
    Always,
    // Not while it holds a new record's value.
    UnlessDefault,
    // Always, and an absent optional one as null: a stored form that names
    // every key.
    AbsentAsNull,
};

template<typename Record, typename T, typename Read>
struct Field {
    std::string_view key;
    Presence presence;
    T Record::*member;
    Read read;
    // The optional columns, read by the writers of json/record_write.h and
    // by the agents' schemas, never by the reader.
    // What the field means, as an agent's schema tells it.
    std::string_view description {};
    // The key this field follows in a written document, where that is not
    // its place among the fields (which is the order absences are told).
    std::string_view after {};
    Saved saved { Saved::AsHeld };
    Written written { Written::Always };
    // For a number, the smallest an agent's schema offers.
    double least { 0 };

    constexpr Field described(std::string_view text) const
    {
        Field with = *this;
        with.description = text;
        return with;
    }
    constexpr Field at_least(double smallest) const
    {
        Field with = *this;
        with.least = smallest;
        return with;
    }
    constexpr Field written_after(std::string_view key_before) const
    {
        Field with = *this;
        with.after = key_before;
        return with;
    }
    constexpr Field saved_as_new() const
    {
        Field with = *this;
        with.saved = Saved::AsNew;
        return with;
    }
    constexpr Field saved_finite() const
    {
        Field with = *this;
        with.saved = Saved::Finite;
        return with;
    }
    constexpr Field null_when_absent() const
    {
        Field with = *this;
        with.written = Written::AbsentAsNull;
        return with;
    }
    constexpr Field omitted_when_default() const
    {
        Field with = *this;
        with.written = Written::UnlessDefault;
        return with;
    }
};

// What a record keeping extra members does with an unknown key written
// twice.
enum class RepeatedExtra {
    // Refused as "duplicate field": a text or taking read then leaves the
    // document to the generic reader.
    Refused,
    // The last one counts, as in the generic form.
    LastCounts,
};

template<typename Record, typename Map>
struct ExtraMembers {
    Map Record::*member;
    RepeatedExtra repeated;
};

template<typename Record, typename Sub>
struct Flattened {
    Sub Record::*member;
};

template<typename Record, typename T>
constexpr Field<Record, T, ByType> field(std::string_view key, Presence presence, T Record::*member)
{
    return { key, presence, member, ByType {}, {}, {}, Saved::AsHeld, Written::Always };
}

template<typename Record, typename T, typename Read>
constexpr Field<Record, T, Read> field(std::string_view key, Presence presence, T Record::*member, Read read)
{
    return { key, presence, member, read, {}, {}, Saved::AsHeld, Written::Always };
}

template<typename Record, typename Map>
constexpr ExtraMembers<Record, Map> extra_members(Map Record::*member, RepeatedExtra repeated = RepeatedExtra::Refused)
{
    return { member, repeated };
}

template<typename Record, typename Sub>
constexpr Flattened<Record, Sub> flattened(Sub Record::*member)
{
    return { member };
}

template<typename... Entries>
constexpr std::tuple<Entries...> fields(Entries... entries)
{
    return { entries... };
}

template<typename T>
concept RecordType = requires {
    T::fields();
    std::string_view { T::NAME };
};

template<typename T>
concept Alternative = RecordType<T> && requires { std::string_view { T::TAG }; };

// Names which alternative of a family a value is.
enum class TagForms {
    NameOnly,
    // Also a non-negative integer below the number of alternatives.
    NameOrIndex,
};

// The count a short array form reports.
enum class ShortCount {
    // The number of elements given.
    ElementsGiven,
    // The place of the first missing required field; optional fields
    // before it count as left out.
    FieldPosition,
};

// An operation family: an object whose member `tag_key` is the tag, or an
// array whose first element is.
struct Tagging {
    // "TimelineOp", for "internally tagged enum TimelineOp" and
    // "struct variant TimelineOp::AddScene with 6 elements".
    std::string_view family;
    std::string_view tag_key;
    TagForms forms;
    ShortCount short_count;
};

// The error without its position, for messages shown after a lead-in of
// their own.
[[nodiscard]] Error without_position(Error error);

template<typename T>
[[nodiscard]] Result<T> without_position(Result<T> result)
{
    if (result.ok())
        return result;
    return without_position(std::move(result).error());
}

// An object's members in the generic order: ascending unsigned byte order
// of the keys, of a repeated key only the last. They point into `object`.
[[nodiscard]] std::vector<Member const*> sorted_members(Value const& object);

// "struct variant Family::Name with N element(s)".
[[nodiscard]] std::string variant_description(std::string_view family, std::string_view name, std::size_t fields);

// "1 element in sequence" or "N elements in sequence".
[[nodiscard]] std::string elements_in_sequence(std::size_t count);

// The index of the alternative `tag` names among `names`.
[[nodiscard]] Result<std::size_t> read_tag(Value const& tag, std::span<std::string_view const> names, TagForms forms);

namespace detail {

using Fault = std::optional<Error>;

// What a text or taking read answers for a fault it cannot word.
[[nodiscard]] Error judged_by_generic_reader();

template<typename T>
struct IsOptional : std::false_type { };
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type { };

template<typename T>
struct IsVector : std::false_type { };
template<typename T>
struct IsVector<std::vector<T>> : std::true_type { };

template<typename E>
struct IsField : std::false_type { };
template<typename R, typename T, typename Read>
struct IsField<Field<R, T, Read>> : std::true_type { };

template<typename E>
struct IsExtra : std::false_type { };
template<typename R, typename Map>
struct IsExtra<ExtraMembers<R, Map>> : std::true_type { };

template<typename E>
struct IsFlattened : std::false_type { };
template<typename R, typename Sub>
struct IsFlattened<Flattened<R, Sub>> : std::true_type { };

// Calls `visit` with std::integral_constant<std::size_t, I> for I from 0
// up to N, until one call answers true; answers whether one did.
template<std::size_t N, typename Visit>
constexpr bool any_index(Visit&& visit)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (false || ... || visit(std::integral_constant<std::size_t, I> {}));
    }(std::make_index_sequence<N> {});
}

template<typename Record>
inline constexpr auto fields_table = Record::fields();

template<typename Record>
using Table = std::remove_cvref_t<decltype(fields_table<Record>)>;

template<typename Record>
inline constexpr std::size_t entry_count = std::tuple_size_v<Table<Record>>;

template<typename Record, std::size_t I>
using EntryAt = std::tuple_element_t<I, Table<Record>>;

template<typename Record, template<typename> typename Is>
constexpr std::size_t count_entries()
{
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return (std::size_t { 0 } + ... + (Is<EntryAt<Record, I>>::value ? 1 : 0));
    }(std::make_index_sequence<entry_count<Record>> {});
}

template<typename Record>
inline constexpr std::size_t keyed_count = count_entries<Record, IsField>();
template<typename Record>
inline constexpr bool has_extra = count_entries<Record, IsExtra>() != 0;
template<typename Record>
inline constexpr bool has_flattened = count_entries<Record, IsFlattened>() != 0;
// Records that keep or pass on members by key have no array form.
template<typename Record>
inline constexpr bool has_array_form = !has_extra<Record> && !has_flattened<Record>;

// The own fields a record has met, by entry index.
template<typename Record>
class Seen {
public:
    static_assert(entry_count<Record> <= 32, "a record has at most 32 fields");

    // False when the field was met before.
    bool first(std::size_t index)
    {
        std::uint32_t bit = std::uint32_t { 1 } << index;
        bool again = (m_seen & bit) != 0;
        m_seen |= bit;
        return !again;
    }
    // The first Required field in declared order that was not met.
    std::optional<std::string_view> first_missing() const
    {
        std::optional<std::string_view> missing;
        any_index<entry_count<Record>>([&](auto index) { return check<decltype(index)::value>(missing); });
        return missing;
    }

private:
    template<std::size_t I>
    bool check(std::optional<std::string_view>& missing) const
    {
        if constexpr (IsField<EntryAt<Record, I>>::value) {
            auto const& entry = std::get<I>(fields_table<Record>);
            if (entry.presence == Presence::Required && !(m_seen & (std::uint32_t { 1 } << I))) {
                missing = entry.key;
                return true;
            }
        }
        return false;
    }

    std::uint32_t m_seen { 0 };
};

// Sources: a const Value (copied from), a Value (taken from), a Cursor.
template<typename In>
inline constexpr bool is_text_input = std::is_same_v<In, Cursor>;
template<typename In>
inline constexpr bool is_taking_input = std::is_same_v<In, Value>;

// Takes a null that comes next; false when something else does.
inline bool take_null(Value const& in)
{
    return in.is_null();
}
inline bool take_null(Cursor& in)
{
    if (in.peek() != Type::Null)
        return false;
    Value null;
    return in.read_value(null);
}

template<typename T>
constexpr auto scalar_reader()
{
    if constexpr (std::is_same_v<T, bool>)
        return &read_bool;
    else if constexpr (std::is_same_v<T, double>)
        return &read_f64;
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return &read_u64;
    else if constexpr (std::is_same_v<T, std::uint32_t>)
        return &read_u32;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return &read_i32;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return &read_u8;
    else
        return nullptr;
}

template<typename T>
inline constexpr bool is_scalar = !std::is_same_v<decltype(scalar_reader<T>()), std::nullptr_t>;

// Reads with a reader of const values, whatever the source.
template<typename In, typename Read, typename T>
Fault read_with(In& in, Read const& read, T& out)
{
    if constexpr (is_text_input<In>) {
        Value value;
        if (!in.read_value(value))
            return judged_by_generic_reader();
        return read_with(std::as_const(value), read, out);
    } else {
        auto result = read(std::as_const(in));
        if (!result.ok())
            return std::move(result).error();
        out = std::move(result).value();
        return std::nullopt;
    }
}

template<typename Record, typename In>
Fault read_record(In& in, Record& record, MemberOrder order);

template<typename T, typename In>
Fault read_by_type(In& in, T& out, MemberOrder order)
{
    if constexpr (std::is_same_v<T, std::string>) {
        if constexpr (is_text_input<In>) {
            if (!in.read_string(out))
                return judged_by_generic_reader();
            return std::nullopt;
        } else {
            if constexpr (is_taking_input<In>) {
                if (in.is_string()) {
                    out = std::move(in.as_string());
                    return std::nullopt;
                }
            }
            return read_with(in, read_string, out);
        }
    } else if constexpr (is_scalar<T>) {
        return read_with(in, scalar_reader<T>(), out);
    } else if constexpr (IsOptional<T>::value) {
        if (take_null(in)) {
            out.reset();
            return std::nullopt;
        }
        typename T::value_type value {};
        if (auto fault = read_by_type(in, value, order))
            return fault;
        out = std::move(value);
        return std::nullopt;
    } else if constexpr (IsVector<T>::value) {
        out.clear();
        if constexpr (is_text_input<In>) {
            if (!in.begin_array())
                return judged_by_generic_reader();
            while (in.next_element()) {
                if (auto fault = read_by_type(in, out.emplace_back(), order))
                    return fault;
            }
            if (in.failed())
                return judged_by_generic_reader();
            return std::nullopt;
        } else {
            if (!in.is_array())
                return invalid_type(in, "a sequence");
            auto& elements = in.as_array();
            out.reserve(elements.size());
            for (auto& element : elements) {
                if (auto fault = read_by_type(element, out.emplace_back(), order))
                    return fault;
            }
            return std::nullopt;
        }
    } else if constexpr (RecordType<T>) {
        return read_record(in, out, order);
    } else {
        static_assert(RecordType<T>, "no reader for this field type: name one");
    }
}

template<typename In, typename Record, typename Entry>
Fault read_field(In& in, Record& record, Entry const& entry, MemberOrder order)
{
    auto& out = record.*(entry.member);
    constexpr bool by_type = std::is_same_v<std::remove_cvref_t<decltype(entry.read)>, ByType>;
    // An optional member read by its type takes its null itself.
    if constexpr (!by_type || !IsOptional<std::remove_cvref_t<decltype(out)>>::value) {
        if (entry.presence == Presence::Optional && take_null(in))
            return std::nullopt;
    }
    if constexpr (by_type)
        return read_by_type(in, out, order);
    else
        return read_with(in, entry.read, out);
}

// Reads `in` into the field that `key` names and answers true, or answers
// false when no field has that name.
template<typename Record, typename In>
bool read_own(In& in, std::string_view key, Position key_end, Record& record, Seen<Record>& seen, Fault& fault,
    MemberOrder order)
{
    return any_index<entry_count<Record>>([&](auto index) {
        constexpr std::size_t J = decltype(index)::value;
        if constexpr (IsField<EntryAt<Record, J>>::value) {
            auto const& entry = std::get<J>(fields_table<Record>);
            if (entry.key != key)
                return false;
            if (!seen.first(J))
                fault = duplicate_field(key, key_end);
            else
                fault = read_field(in, record, entry, order);
            return true;
        } else {
            return false;
        }
    });
}

// The record's entry for its extra members.
template<typename Record>
constexpr auto const& extra_entry()
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> auto const& {
        constexpr std::size_t index = ((IsExtra<EntryAt<Record, I>>::value ? I : 0) + ...);
        return std::get<index>(fields_table<Record>);
    }(std::make_index_sequence<entry_count<Record>> {});
}

// Values are kept in the generic form.
inline Value generic_copy(Value const& value)
{
    if (value.is_array() || value.is_object())
        return value.canonical();
    return value;
}
inline Value generic_taken(Value& value)
{
    if (value.is_array() || value.is_object())
        return value.canonical();
    return std::move(value);
}

// Keeps an unknown member in the record; false when its key came before
// and the record refuses that.
template<typename Record, typename Key, typename Make>
bool keep_extra(Record& record, Key&& key, Make make)
{
    auto const& entry = extra_entry<Record>();
    auto& extra = record.*(entry.member);
    if (entry.repeated == RepeatedExtra::LastCounts) {
        extra.insert_or_assign(std::forward<Key>(key), make());
        return true;
    }
    // try_emplace leaves the key alone when it is there already.
    auto [place, made] = extra.try_emplace(std::forward<Key>(key));
    if (!made)
        return false;
    place->second = make();
    return true;
}
template<typename Record>
bool keep_extra(Record& record, Member const& member)
{
    return keep_extra(record, member.key, [&] { return generic_copy(member.value); });
}
template<typename Record>
bool keep_extra(Record& record, Member& member)
{
    return keep_extra(record, std::move(member.key), [&] { return generic_taken(member.value); });
}

template<typename Item>
auto& member_of(Item& item)
{
    if constexpr (std::is_pointer_v<std::remove_cvref_t<Item>>)
        return *item;
    else
        return item;
}

template<typename Record, typename Members>
Fault read_flattened(Record& record, Members const& members, Position end, MemberOrder order);

// The object form over `members` (Member&, Member const& or Member const*).
template<typename Record, typename Members>
Fault read_members(Record& record, Members&& members, Position end, MemberOrder order)
{
    Seen<Record> seen;
    Fault fault;
    for (auto&& item : members) {
        auto& member = member_of(item);
        if (read_own(member.value, member.key, member.key_end, record, seen, fault, order)) {
            if (fault)
                return fault;
            continue;
        }
        if constexpr (has_extra<Record>) {
            if (!keep_extra(record, member))
                return duplicate_field(member.key, member.key_end);
        }
    }
    if (auto missing = seen.first_missing())
        return missing_field(*missing, end);
    if constexpr (has_flattened<Record>)
        return read_flattened(record, members, end, order);
    return std::nullopt;
}

template<typename Record, typename Members>
Fault read_flattened(Record& record, Members const& members, Position end, MemberOrder order)
{
    Fault fault;
    any_index<entry_count<Record>>([&](auto index) {
        constexpr std::size_t J = decltype(index)::value;
        if constexpr (IsFlattened<EntryAt<Record, J>>::value)
            fault = read_members(record.*(std::get<J>(fields_table<Record>).member), members, end, order);
        return fault.has_value();
    });
    return fault;
}

template<typename Record>
Fault read_text_members(Cursor& in, Record& record, MemberOrder order)
{
    static_assert(!has_flattened<Record>, "flattened records read from values only");
    if (!in.begin_object())
        return judged_by_generic_reader();
    Seen<Record> seen;
    Fault fault;
    std::string key;
    while (in.next_member(key)) {
        if (read_own(in, key, Position {}, record, seen, fault, order)) {
            if (fault)
                return fault;
            continue;
        }
        Value value;
        if (!in.read_value(value))
            return judged_by_generic_reader();
        if constexpr (has_extra<Record>) {
            if (!keep_extra(record, std::move(key), [&] { return generic_taken(value); }))
                return judged_by_generic_reader();
        }
    }
    if (in.failed())
        return judged_by_generic_reader();
    if (auto missing = seen.first_missing())
        return missing_field(*missing);
    return std::nullopt;
}

template<typename Record>
constexpr LeftOff left_off()
{
    if constexpr (requires { LeftOff { Record::LEFT_OFF }; })
        return Record::LEFT_OFF;
    else
        return LeftOff::OptionalOrDefaulted;
}

// The array form: the k-th element is the k-th field. A missing required
// element is "invalid length" with `short_expectation`; elements left over
// are "invalid length" with "N elements in sequence" or LONG_ARRAY.
template<typename Record>
Fault read_elements(std::span<Value const> elements, Position end, Record& record, std::string_view short_expectation,
    ShortCount count, MemberOrder order)
{
    static_assert(has_array_form<Record>, "records with extra or flattened members have no array form");
    Fault fault;
    std::size_t place = 0;
    any_index<entry_count<Record>>([&](auto index) {
        constexpr std::size_t J = decltype(index)::value;
        if constexpr (IsField<EntryAt<Record, J>>::value) {
            auto const& entry = std::get<J>(fields_table<Record>);
            if (place >= elements.size()) {
                // Fields left off keep their defaults; a required one is
                // never filled in silently.
                if (entry.presence == Presence::Required
                    || (entry.presence == Presence::Optional && left_off<Record>() == LeftOff::DefaultedOnly))
                    fault = invalid_length(count == ShortCount::ElementsGiven ? elements.size() : place, short_expectation, end);
            } else {
                fault = read_field(elements[place], record, entry, order);
            }
            ++place;
        }
        return fault.has_value();
    });
    if (fault)
        return fault;
    if (elements.size() > keyed_count<Record>) {
        if constexpr (requires { std::string_view { Record::LONG_ARRAY }; })
            return invalid_length(elements.size(), Record::LONG_ARRAY, end);
        else
            return invalid_length(elements.size(), elements_in_sequence(keyed_count<Record>), end);
    }
    return std::nullopt;
}

template<typename Record>
std::string record_expectation()
{
    return "struct " + std::string(Record::NAME);
}

template<typename Record>
std::string record_elements_expectation()
{
    auto const count = keyed_count<Record>;
    return record_expectation<Record>() + " with " + std::to_string(count) + (count == 1 ? " element" : " elements");
}

template<typename Record, typename In>
Fault read_record(In& in, Record& record, MemberOrder order)
{
    if constexpr (is_text_input<In>) {
        return read_text_members(in, record, order);
    } else {
        if (in.is_object()) {
            if constexpr (!is_taking_input<In>) {
                if (order == MemberOrder::Generic)
                    return read_members(record, sorted_members(in), in.end(), order);
            }
            return read_members(record, in.as_object(), in.end(), order);
        }
        if constexpr (has_array_form<Record>) {
            if (in.is_array()) {
                return read_elements(std::span<Value const>(in.as_array()), in.end(), record,
                    record_elements_expectation<Record>(), ShortCount::ElementsGiven, order);
            }
        }
        return invalid_type(in, record_expectation<Record>());
    }
}

template<typename Alt>
Fault read_alternative(Value const& value, Alt& alternative, std::vector<Member const*> const& rest, Tagging const& tagging,
    MemberOrder order)
{
    if (value.is_object())
        return read_members(alternative, rest, value.end(), order);
    if constexpr (!has_array_form<Alt>) {
        return invalid_type(value, "struct variant " + std::string(tagging.family) + "::" + std::string(Alt::NAME));
    } else {
        auto elements = std::span<Value const>(value.as_array()).subspan(1);
        return read_elements(elements, value.end(), alternative,
            variant_description(tagging.family, Alt::NAME, keyed_count<Alt>), tagging.short_count, order);
    }
}

template<typename Variant>
Fault read_tagged(Value const& value, Variant& out, Tagging const& tagging, MemberOrder order)
{
    static_assert([]<std::size_t... I>(std::index_sequence<I...>) {
        return (Alternative<std::variant_alternative_t<I, Variant>> && ...);
    }(std::make_index_sequence<std::variant_size_v<Variant>> {}),
        "every alternative of a family is a record with a TAG");
    static constexpr auto tags = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<std::string_view, sizeof...(I)> { std::variant_alternative_t<I, Variant>::TAG... };
    }(std::make_index_sequence<std::variant_size_v<Variant>> {});

    Value const* tag = nullptr;
    std::vector<Member const*> rest;
    if (value.is_object()) {
        auto members = order == MemberOrder::Generic ? sorted_members(value) : std::vector<Member const*> {};
        if (order == MemberOrder::AsWritten) {
            for (auto const& member : value.as_object())
                members.push_back(&member);
        }
        rest.reserve(members.size());
        for (auto const* member : members) {
            if (member->key != tagging.tag_key) {
                rest.push_back(member);
                continue;
            }
            if (tag != nullptr)
                return duplicate_field(member->key, member->key_end);
            tag = &member->value;
        }
        if (tag == nullptr)
            return missing_field(tagging.tag_key, value.end());
    } else if (value.is_array()) {
        if (value.as_array().empty())
            return missing_field(tagging.tag_key, value.end());
        tag = &value.as_array().front();
    } else {
        return invalid_type(value, "internally tagged enum " + std::string(tagging.family));
    }

    auto index = read_tag(*tag, tags, tagging.forms);
    if (!index.ok())
        return std::move(index).error();
    Fault fault;
    any_index<std::variant_size_v<Variant>>([&](auto alternative) {
        constexpr std::size_t J = decltype(alternative)::value;
        if (index.value() != J)
            return false;
        fault = read_alternative(value, out.template emplace<J>(), rest, tagging, order);
        return true;
    });
    return fault;
}

template<typename T>
Result<T> answer(T&& value, Fault fault)
{
    if (fault)
        return std::move(*fault);
    return std::move(value);
}

}

// Reads a T (a record, a list of records, or any field type) from a value.
template<typename T>
[[nodiscard]] Result<T> decode(Value const& value, MemberOrder order = MemberOrder::AsWritten)
{
    T out {};
    auto fault = detail::read_by_type(value, out, order);
    return detail::answer(std::move(out), std::move(fault));
}

// The same, taking the strings of `value` instead of copying them, members
// as written. Leaves `value` partly taken.
template<typename T>
[[nodiscard]] Result<T> decode_taking(Value& value)
{
    T out {};
    auto fault = detail::read_by_type(value, out, MemberOrder::AsWritten);
    return detail::answer(std::move(out), std::move(fault));
}

// The same straight from text, members as written; the cursor is left
// after the value (check `at_end()` for a whole document).
template<typename T>
[[nodiscard]] Result<T> decode_text(Cursor& cursor)
{
    T out {};
    auto fault = detail::read_by_type(cursor, out, MemberOrder::AsWritten);
    return detail::answer(std::move(out), std::move(fault));
}

// Reads one alternative of the std::variant `Variant` (each alternative a
// record with a TAG). Fails with "missing field `op`" for no
// tag (an empty array included), "unknown variant `x`, expected one of …",
// "invalid type: …, expected variant identifier" and, for a value neither
// object nor array, "invalid type: …, expected internally tagged enum
// Family". Alternatives with flattened members have no array form.
template<typename Variant>
[[nodiscard]] Result<Variant> decode_tagged(Value const& value, Tagging const& tagging, MemberOrder order = MemberOrder::AsWritten)
{
    Variant out;
    auto fault = detail::read_tagged(value, out, tagging, order);
    return detail::answer(std::move(out), std::move(fault));
}

}

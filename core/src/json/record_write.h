#pragma once

// The record writers: the forms a record declared for json/record.h is
// written in, from that same declaration, so a new field is written,
// estimated and checked wherever the record is.
//
//   to_value         the generic value form: own and unknown keys merged in
//                    ascending byte order, an unknown key equal to an own
//                    key winning; numbers that are not finite as null.
//   write_sorted     that same value written as pretty text while it is
//                    walked, with one more member put in among the keys.
//   write_document   the document text: own keys in the written order (the
//                    fields' order, but for a field declared
//                    `written_after` another), then the unknown keys in
//                    byte order, those repeating an own key left out.
//   estimated_length close to the document text's length.
//   own_texts_valid  whether the record's own texts are valid UTF-8.
//
// A field is left out of every form when it is an absent optional one (but
// one `null_when_absent` is null), or one `omitted_when_default` that holds
// a new record's value. In the document a field `saved_as_new` holds a new
// record's value, whatever this one holds, and a number `saved_finite` that
// is not finite is 0.0. An enumeration is written as the text that the
// `written_name` overload declared beside it gives.

#include "json/json.h"
#include "json/pretty_writer.h"
#include "json/record.h"
#include "util/utf8.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tarnwick::json {

namespace detail {

template<typename Record>
inline constexpr auto keyed_entries = [] {
    std::array<std::size_t, keyed_count<Record>> entries {};
    std::size_t next = 0;
    any_index<entry_count<Record>>([&](auto index) {
        if constexpr (IsField<EntryAt<Record, decltype(index)::value>>::value)
            entries[next++] = decltype(index)::value;
        return false;
    });
    return entries;
}();

// One text column of the field at entry index `entry`.
template<typename Record, typename Column>
constexpr std::string_view column_at(std::size_t entry, Column column)
{
    std::string_view text;
    any_index<entry_count<Record>>([&](auto index) {
        if constexpr (IsField<EntryAt<Record, decltype(index)::value>>::value) {
            if (index == entry)
                text = column(std::get<decltype(index)::value>(fields_table<Record>));
        }
        return index == entry;
    });
    return text;
}

template<typename Record>
constexpr std::string_view key_of(std::size_t entry)
{
    return column_at<Record>(entry, [](auto const& field) { return field.key; });
}

template<typename Record>
constexpr std::string_view after_of(std::size_t entry)
{
    return column_at<Record>(entry, [](auto const& field) { return field.after; });
}

template<typename Record>
constexpr std::string_view description_at(std::size_t entry)
{
    return column_at<Record>(entry, [](auto const& field) { return field.description; });
}

// The entries of the own fields in ascending byte order of their keys.
template<typename Record>
inline constexpr auto sorted_entries = [] {
    auto entries = keyed_entries<Record>;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        for (std::size_t j = i; j > 0 && key_of<Record>(entries[j]) < key_of<Record>(entries[j - 1]); --j)
            std::swap(entries[j], entries[j - 1]);
    }
    return entries;
}();

template<typename Record>
constexpr void place_written(std::array<std::size_t, keyed_count<Record>>& order, std::size_t& next, std::size_t entry)
{
    order[next++] = entry;
    for (auto follower : keyed_entries<Record>) {
        if (after_of<Record>(follower) == key_of<Record>(entry))
            place_written<Record>(order, next, follower);
    }
}

// The entries of the own fields in the document's order, and how many
// found their place.
template<typename Record>
constexpr std::pair<std::array<std::size_t, keyed_count<Record>>, std::size_t> written_placing()
{
    std::array<std::size_t, keyed_count<Record>> order {};
    std::size_t next = 0;
    for (auto entry : keyed_entries<Record>) {
        if (after_of<Record>(entry).empty())
            place_written<Record>(order, next, entry);
    }
    return { order, next };
}

template<typename Record>
inline constexpr auto written_entries = written_placing<Record>().first;

// Visits the field entries in `order` (an array of entry indices), each as
// std::integral_constant<std::size_t, entry>.
template<auto const& order, typename Visit>
void in_order(Visit&& visit)
{
    [&]<std::size_t... P>(std::index_sequence<P...>) {
        (visit(std::integral_constant<std::size_t, order[P]> {}), ...);
    }(std::make_index_sequence<order.size()> {});
}

inline Extra const& no_extra()
{
    static Extra const none;
    return none;
}

template<typename Record>
auto const& extra_of(Record const& record)
{
    if constexpr (has_extra<Record>)
        return record.*(extra_entry<Record>().member);
    else
        return no_extra();
}

// A new record, for the fields left out when they hold its value and the
// fields a document saves as new.
template<typename Record>
Record const& new_record()
{
    static Record const fresh {};
    return fresh;
}

// The columns are known when compiling: a field's rules cost nothing where
// they do not apply.
template<std::size_t I, typename Record>
bool left_out(Record const& record)
{
    constexpr auto const& entry = std::get<I>(fields_table<Record>);
    using T = std::remove_cvref_t<decltype(record.*(entry.member))>;
    if constexpr (IsOptional<T>::value) {
        if (!(record.*(entry.member)).has_value())
            return entry.written != Written::AbsentAsNull;
    }
    if constexpr (entry.written == Written::UnlessDefault)
        return record.*(entry.member) == new_record<Record>().*(entry.member);
    return false;
}

inline Value float_or_null(double value)
{
    if (!std::isfinite(value))
        return Value();
    return Value(value);
}

template<typename T>
Value value_of(T&& member);

template<typename Record>
Value record_value(Record&& record);

template<typename T>
Value value_of(T&& member)
{
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_enum_v<Plain>)
        return Value(written_name(member));
    else if constexpr (std::is_same_v<Plain, std::string>)
        return Value(std::forward<T>(member));
    else if constexpr (std::is_same_v<Plain, double>)
        return float_or_null(member);
    else if constexpr (std::is_same_v<Plain, bool>)
        return Value(member);
    else if constexpr (std::is_unsigned_v<Plain>)
        return Value(static_cast<std::uint64_t>(member));
    else if constexpr (std::is_integral_v<Plain>)
        return Value(static_cast<std::int64_t>(member));
    else if constexpr (IsOptional<Plain>::value)
        return member ? value_of(*std::forward<T>(member)) : Value();
    else if constexpr (IsVector<Plain>::value) {
        Array list;
        list.reserve(member.size());
        for (auto&& item : member) {
            if constexpr (std::is_rvalue_reference_v<T&&>)
                list.push_back(value_of(std::move(item)));
            else
                list.push_back(value_of(item));
        }
        return Value(std::move(list));
    } else {
        static_assert(RecordType<Plain>, "a field is a text, a number, a flag, a list or a record");
        return record_value(std::forward<T>(member));
    }
}

// The value form built straight in the generic order. Own keys must be
// added in ascending byte order.
template<typename Map>
class SortedRecord {
public:
    SortedRecord(Map const& extra, std::size_t own_keys)
        : m_extra(extra)
        , m_next(extra.begin())
    {
        m_object.as_object().reserve(own_keys + extra.size());
    }

    void add(std::string_view key, Value value)
    {
        while (m_next != m_extra.end() && std::string_view(m_next->first) < key)
            unknown_key();
        if (m_next != m_extra.end() && m_next->first == key) {
            unknown_key();
            return;
        }
        m_object.push(std::string(key), std::move(value));
    }

    Value finish()
    {
        while (m_next != m_extra.end())
            unknown_key();
        return std::move(m_object);
    }

private:
    void unknown_key()
    {
        m_object.push(m_next->first, m_next->second.canonical());
        ++m_next;
    }

    Map const& m_extra;
    typename Map::const_iterator m_next;
    Value m_object { Value::object() };
};

// A record given as an rvalue gives up its texts instead of having them
// copied.
template<typename Record>
Value record_value(Record&& record)
{
    using Plain = std::remove_cvref_t<Record>;
    SortedRecord out(extra_of(record), keyed_count<Plain>);
    in_order<sorted_entries<Plain>>([&](auto index) {
        auto const& entry = std::get<decltype(index)::value>(fields_table<Plain>);
        if (left_out<decltype(index)::value>(record))
            return;
        out.add(entry.key, value_of(std::forward<Record>(record).*(entry.member)));
    });
    return out.finish();
}

// The value form written as text while it is walked: own keys asked for in
// ascending byte order, the unknown keys and the one added member merged
// in, each of the two winning over an own key of its name and the added
// member over an unknown one.
template<typename Map>
class SortedText {
public:
    SortedText(PrettyWriter& out, Map const& extra, Member const* added)
        : m_out(out)
        , m_extra(extra)
        , m_next(extra.begin())
        , m_added(added)
    {
        m_out.begin_object();
    }

    // Answers whether the caller writes the own value of `key` next.
    bool key(std::string_view key)
    {
        members_before(key);
        if (m_added && m_added->key == key) {
            added();
            if (m_next != m_extra.end() && m_next->first == key)
                ++m_next;
            return false;
        }
        if (m_next != m_extra.end() && m_next->first == key) {
            unknown_key();
            return false;
        }
        m_out.key(key);
        return true;
    }

    void finish()
    {
        while (m_next != m_extra.end() || m_added) {
            if (!m_added || (m_next != m_extra.end() && m_next->first < m_added->key))
                unknown_key();
            else
                skip_replaced_then_added();
        }
        m_out.end_object();
    }

private:
    void members_before(std::string_view key)
    {
        while (true) {
            bool const unknown = m_next != m_extra.end() && std::string_view(m_next->first) < key;
            bool const extra_member = m_added && std::string_view(m_added->key) < key;
            if (unknown && (!extra_member || m_next->first < m_added->key))
                unknown_key();
            else if (extra_member)
                skip_replaced_then_added();
            else
                return;
        }
    }

    void skip_replaced_then_added()
    {
        if (m_next != m_extra.end() && m_next->first == m_added->key)
            ++m_next;
        added();
    }

    void added()
    {
        m_out.key(m_added->key);
        m_out.value(m_added->value);
        m_added = nullptr;
    }

    void unknown_key()
    {
        m_out.key(m_next->first);
        m_out.value(m_next->second.canonical());
        ++m_next;
    }

    PrettyWriter& m_out;
    Map const& m_extra;
    typename Map::const_iterator m_next;
    Member const* m_added;
};

enum class TextForm {
    Sorted,
    Document,
};

template<TextForm form, typename Record>
void write_record(PrettyWriter& out, Record const& record, Member const* added);

template<TextForm form, typename T>
void write_member(PrettyWriter& out, T const& member)
{
    if constexpr (std::is_enum_v<T>)
        out.string(written_name(member));
    else if constexpr (std::is_same_v<T, std::string>)
        out.string(member);
    else if constexpr (std::is_same_v<T, double>)
        out.number(member);
    else if constexpr (std::is_same_v<T, bool>)
        out.boolean(member);
    else if constexpr (std::is_unsigned_v<T>)
        out.number(static_cast<std::uint64_t>(member));
    else if constexpr (std::is_integral_v<T>)
        out.value(Value(static_cast<std::int64_t>(member)));
    else if constexpr (IsOptional<T>::value) {
        if (member)
            write_member<form>(out, *member);
        else
            out.value(Value());
    } else if constexpr (IsVector<T>::value) {
        out.begin_array();
        for (auto const& item : member)
            write_member<form>(out, item);
        out.end_array();
    } else {
        static_assert(RecordType<T>, "a field is a text, a number, a flag, a list or a record");
        write_record<form>(out, member, nullptr);
    }
}

template<std::size_t I, typename Record>
void write_saved(PrettyWriter& out, Record const& record)
{
    constexpr auto const& entry = std::get<I>(fields_table<Record>);
    if constexpr (entry.saved == Saved::AsNew) {
        write_member<TextForm::Document>(out, new_record<Record>().*(entry.member));
    } else if constexpr (entry.saved == Saved::Finite) {
        auto const& number = record.*(entry.member);
        write_member<TextForm::Document>(out, std::isfinite(number) ? number : 0.0);
    } else {
        write_member<TextForm::Document>(out, record.*(entry.member));
    }
}

template<typename Record>
inline constexpr auto own_keys = [] {
    std::array<std::string_view, keyed_count<Record>> keys {};
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = key_of<Record>(keyed_entries<Record>[i]);
    return keys;
}();

template<typename Record>
bool is_own_key(std::string_view key)
{
    for (auto own : own_keys<Record>) {
        if (own == key)
            return true;
    }
    return false;
}

template<TextForm form, typename Record>
void write_record(PrettyWriter& out, Record const& record, Member const* added)
{
    if constexpr (form == TextForm::Sorted) {
        SortedText text(out, extra_of(record), added);
        in_order<sorted_entries<Record>>([&](auto index) {
            auto const& entry = std::get<decltype(index)::value>(fields_table<Record>);
            if (!left_out<decltype(index)::value>(record) && text.key(entry.key))
                write_member<form>(out, record.*(entry.member));
        });
        text.finish();
    } else {
        static_assert(written_placing<Record>().second == keyed_count<Record>, "a field is written after a key its record does not have");
        out.begin_object();
        in_order<written_entries<Record>>([&](auto index) {
            constexpr std::size_t I = decltype(index)::value;
            constexpr auto const& entry = std::get<I>(fields_table<Record>);
            if constexpr (entry.saved != Saved::AsNew) {
                if (left_out<I>(record))
                    return;
            }
            out.key(entry.key);
            write_saved<I>(out, record);
        });
        // Written twice, an own key's later copy would win on the next
        // load and could, as a document's type or version, make the whole
        // file unreadable.
        for (auto const& [key, value] : extra_of(record)) {
            if (is_own_key<Record>(key))
                continue;
            out.key(key);
            out.value(value.canonical());
        }
        out.end_object();
    }
}

// A member's indent, key, quotes and punctuation besides its value.
constexpr std::size_t member_length(std::size_t depth, std::size_t key, std::size_t value)
{
    return depth * 2 + key + value + 8;
}

// Numbers are guessed at their longest, unknown values small.
inline constexpr std::size_t number_length = 24;
inline constexpr std::size_t unknown_length = 32;

template<typename Record>
std::size_t record_length(Record const& record, std::size_t depth);

template<typename T>
std::size_t value_length(T const& member, std::size_t depth)
{
    if constexpr (std::is_enum_v<T>)
        return std::string_view(written_name(member)).size();
    else if constexpr (std::is_same_v<T, std::string>)
        return member.size();
    else if constexpr (std::is_same_v<T, bool>)
        return 5;
    else if constexpr (std::is_arithmetic_v<T>)
        return number_length;
    else if constexpr (IsOptional<T>::value)
        return member ? value_length(*member, depth) : 4;
    else if constexpr (IsVector<T>::value) {
        std::size_t total = depth * 2 + 4;
        for (auto const& item : member)
            total += depth * 2 + 4 + value_length(item, depth + 1);
        return total;
    } else {
        return record_length(member, depth + 1);
    }
}

// `depth`: the containers around the record's members; a member's value
// is measured at the member's depth.
template<typename Record>
std::size_t record_length(Record const& record, std::size_t depth)
{
    std::size_t total = depth * 2 + 4;
    in_order<keyed_entries<Record>>([&](auto index) {
        auto const& entry = std::get<decltype(index)::value>(fields_table<Record>);
        if (entry.saved == Saved::AsNew || !left_out<decltype(index)::value>(record))
            total += member_length(depth, entry.key.size(), value_length(record.*(entry.member), depth));
    });
    for (auto const& [key, value] : extra_of(record))
        total += member_length(depth, key.size(), unknown_length);
    return total;
}

template<typename T>
bool text_valid(T const& member)
{
    if constexpr (std::is_same_v<T, std::string>)
        return utf8::is_valid(member);
    else if constexpr (IsOptional<T>::value)
        return !member || text_valid(*member);
    else
        return true;
}

}

template<typename Record>
[[nodiscard]] Value to_value(Record&& record)
{
    return detail::record_value(std::forward<Record>(record));
}

// `added` (or nothing) goes in among the members in key order, replacing a
// member of its key.
template<typename Record>
void write_sorted(PrettyWriter& out, Record const& record, Member const* added = nullptr)
{
    detail::write_record<detail::TextForm::Sorted>(out, record, added);
}

template<typename Record>
void write_document(PrettyWriter& out, Record const& record)
{
    detail::write_record<detail::TextForm::Document>(out, record, nullptr);
}

template<typename Record>
[[nodiscard]] std::size_t estimated_length(Record const& record)
{
    return detail::record_length(record, 1);
}

// Only the record's own text fields, not those of the records in it nor
// those a document saves as new.
template<typename Record>
[[nodiscard]] bool own_texts_valid(Record const& record)
{
    bool valid = true;
    detail::in_order<detail::keyed_entries<Record>>([&](auto index) {
        auto const& entry = std::get<decltype(index)::value>(detail::fields_table<Record>);
        valid = valid && (entry.saved == Saved::AsNew || detail::text_valid(record.*(entry.member)));
    });
    return valid;
}

// The keys of the record's own fields.
template<typename Record>
[[nodiscard]] bool is_own_key(std::string_view key)
{
    return detail::is_own_key<Record>(key);
}

// Visits each of the record's own fields in declared order, as
// std::integral_constant<std::size_t, entry>; field_at<Record, entry> is
// its declaration, its columns known when compiling.
template<typename Record, typename Visit>
void for_each_field(Visit&& visit)
{
    detail::in_order<detail::keyed_entries<Record>>(std::forward<Visit>(visit));
}

template<typename Record, std::size_t entry>
inline constexpr auto const& field_at = std::get<entry>(detail::fields_table<Record>);

// The description the field of `key` declares; empty when it declares
// none or the record has no such field.
template<typename Record>
[[nodiscard]] constexpr std::string_view description_of(std::string_view key)
{
    for (auto entry : detail::keyed_entries<Record>) {
        if (detail::key_of<Record>(entry) == key)
            return detail::description_at<Record>(entry);
    }
    return {};
}

}

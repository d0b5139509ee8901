#pragma once

// The page's side of records and edit families, printed from their own
// declarations (`fields()`, see json/record.h), so the page reads exactly
// the keys the program reads and writes:
//
//   - each record: a decoder made of ui/src/host/decode.ts's parts, and its
//     type (the decoder's result), by `Decoders`;
//   - each edit family: the type of its alternatives as the page writes
//     them, every field present and an absent one as null, by
//     `family_type`;
//   - a family the page names kind by kind (the project requests): each
//     kind's fields by its tag, by `tagged_fields`.
//
// Only a field's key, presence and member type are read (`each_field`), so
// a column added to the declarations leaves the text alone. The members a
// document keeps unread (its extra members) the page's decoders skip.

#include "json/decode.h"
#include "json/record.h"
#include "recording/recording.h"
#include "recording/recording_op.h"
#include "timeline/timeline_op.h"
#include "util/ascii.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick::wire_types {

using json::Presence;

template<typename T>
struct Type {
    using type = T;
};

template<typename Pointer>
struct MemberOf;
template<typename Record, typename T>
struct MemberOf<T Record::*> {
    using type = T;
};

using json::detail::IsOptional;
using json::detail::IsVector;

template<typename T>
inline constexpr bool unprintable = false;

// A field as the page reads it: `decoder` is set when the declaration
// names a reader of its own; `known` is false for a reader named_readers
// lacks.
struct FieldFacts {
    std::string_view key;
    Presence presence;
    std::string_view decoder;
    bool known { true };
};

using NamedRead = json::Result<std::uint64_t> (*)(json::Value const&);

struct NamedReader {
    NamedRead read;
    std::string_view decoder;
    std::optional<Presence> presence;
};

// How the page reads the fields the declarations read with a reader of
// their own. A recording's next line number: the document's reader takes
// any value (what is not a whole number as 0), but the page only gets what
// the program wrote, a whole number or nothing, and reads it as an
// optional integer.
inline NamedReader const named_readers[] = {
    { &json::read_usize, "whole", std::nullopt },
    { &Recording::read_next_line, "integer", Presence::Optional },
};

template<typename Read>
FieldFacts facts_of(std::string_view key, Presence presence, Read const& read)
{
    if constexpr (std::is_same_v<Read, json::ByType>) {
        return { key, presence, {} };
    } else {
        if constexpr (std::is_convertible_v<Read, NamedRead>) {
            for (auto const& named : named_readers) {
                if (named.read == read)
                    return { key, named.presence.value_or(presence), named.decoder };
            }
        }
        return { key, presence, {}, false };
    }
}

// Calls visit(FieldFacts, Type<member type>) for each keyed field of
// Record, in declared order; a flattened record's fields come where it
// is declared, as the page writes and reads them among the others.
template<typename Record, typename Visit>
void each_field(Visit&& visit)
{
    std::apply(
        [&](auto const&... entry) {
            [[maybe_unused]] auto const one = [&](auto const& item) {
                using Entry = std::remove_cvref_t<decltype(item)>;
                if constexpr (requires { item.key; item.presence; item.member; item.read; }) {
                    using Member = typename MemberOf<decltype(Entry::member)>::type;
                    visit(facts_of(item.key, item.presence, item.read), Type<Member> {});
                } else if constexpr (!requires { item.repeated; }) {
                    each_field<typename MemberOf<decltype(Entry::member)>::type>(visit);
                }
            };
            (one(entry), ...);
        },
        Record::fields());
}

// "MediaOption" -> "media_option".
inline std::string snake_case(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c != ascii_lower(c) && !out.empty())
            out += '_';
        out += ascii_lower(c);
    }
    return out;
}

template<typename Record>
std::string decoder_name()
{
    return "decode_" + snake_case(Record::NAME);
}

// The decoder of a value of type T, and the default of a Defaulted one.
template<typename T>
std::string decoder_of()
{
    if constexpr (std::is_same_v<T, std::string>)
        return "text";
    else if constexpr (std::is_same_v<T, bool>)
        return "bool";
    // A take's peaks are bytes the page only draws, read as any number.
    else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::uint8_t>)
        return "number";
    else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>)
        return "whole";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "integer";
    else if constexpr (IsOptional<T>::value)
        return decoder_of<typename T::value_type>();
    else if constexpr (IsVector<T>::value)
        return "list(" + decoder_of<typename T::value_type>() + ")";
    else if constexpr (json::RecordType<T>)
        return decoder_name<T>();
    else
        static_assert(unprintable<T>, "a member type without a page decoder");
}

// Empty for a type the page has no default of.
template<typename T>
std::string_view default_of()
{
    if constexpr (std::is_same_v<T, std::string>)
        return "blank";
    else if constexpr (std::is_same_v<T, bool>)
        return "no";
    else if constexpr (IsVector<T>::value)
        return "empty";
    else
        return {};
}

struct PageType {
    std::string_view record;
    std::string_view key;
    std::string_view type;
};

// Fields the page writes as a type of its own. A take's audio: the page
// sends the WAV's bytes, which the window makes into the base64 text the
// program reads, or text it never joins into one string (json_text.ts).
inline PageType const page_types[] = {
    { "AddTake", "audio", "string | PlainText | Base64Bytes" },
};

inline std::optional<std::string> page_type_of(std::string_view record, std::string_view key)
{
    for (auto const& row : page_types) {
        if (row.record == record && row.key == key)
            return std::string(row.type);
    }
    return std::nullopt;
}

// The page's type of a value of type T in an edit or request it writes.
template<typename T>
std::string type_of();

// "{ first key: type; … }", a field the page may leave out as null.
template<typename Record>
std::string object_type_of(std::string_view first)
{
    std::string out = "{ ";
    out += first;
    each_field<Record>([&](FieldFacts const& field, auto member) {
        using Member = typename decltype(member)::type;
        auto type = page_type_of(Record::NAME, field.key).value_or(type_of<Member>());
        if (field.presence == Presence::Optional)
            type = "Maybe<" + type + ">";
        out += std::string(field.key) + ": " + type + "; ";
    });
    if (out.ends_with("; "))
        out.resize(out.size() - 2);
    return out + " }";
}

template<typename T>
std::string type_of()
{
    if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, bool>)
        return "boolean";
    else if constexpr (std::is_arithmetic_v<T>)
        return "number";
    else if constexpr (IsOptional<T>::value)
        return type_of<typename T::value_type>();
    else if constexpr (IsVector<T>::value)
        return type_of<typename T::value_type>() + "[]";
    else if constexpr (json::RecordType<T>)
        return object_type_of<T>("");
    // The edit families, whose types come in the same file.
    else if constexpr (std::is_same_v<T, TimelineOp>)
        return "TimelineOp";
    else if constexpr (std::is_same_v<T, RecordingOp>)
        return "RecordingOp";
    else
        static_assert(unprintable<T>, "a member type without a page type");
}

// Prints records after the records they hold, each once.
class Decoders {
public:
    template<typename Record>
    void add()
    {
        if (!m_written.insert(std::string(Record::NAME)).second)
            return;
        std::ostringstream fields;
        each_field<Record>([&](FieldFacts const& field, auto member) {
            using Member = typename decltype(member)::type;
            if constexpr (IsVector<Member>::value) {
                if constexpr (json::RecordType<typename Member::value_type>)
                    add<typename Member::value_type>();
            } else if constexpr (json::RecordType<Member>) {
                add<Member>();
            }
            auto const decoder = field.decoder.empty() ? decoder_of<Member>() : std::string(field.decoder);
            std::string read;
            if (!field.known)
                m_problems.push_back(std::string(Record::NAME) + "." + std::string(field.key) + " has a reader named_readers lacks");
            else if (field.presence == Presence::Required)
                read = "required(" + decoder + ")";
            else if (field.presence == Presence::Optional)
                read = "optional(" + decoder + ")";
            else if (default_of<Member>().empty())
                m_problems.push_back(std::string(Record::NAME) + "." + std::string(field.key) + " has a default the page cannot write");
            else
                read = "or_default(" + decoder + ", " + std::string(default_of<Member>()) + ")";
            note_imports(read);
            fields << "  " << field.key << ": " << read << ",\n";
        });
        m_out << "export const " << decoder_name<Record>() << " = record({\n" << fields.str() << "});\n";
        m_out << "export type " << Record::NAME << " = Of<typeof " << decoder_name<Record>() << ">;\n\n";
    }

    std::string text() const { return m_out.str(); }
    // The parts of decode.ts the decoders use, in byte order.
    std::set<std::string> const& imports() const { return m_imports; }
    std::vector<std::string> const& problems() const { return m_problems; }

private:
    // The names a field's reading calls: those of decode.ts, not the other
    // records' decoders nor the defaults beside them.
    void note_imports(std::string_view read)
    {
        m_imports.insert("record");
        std::size_t at = 0;
        while (at < read.size()) {
            auto const end = read.find_first_of("(), ", at);
            auto const name = read.substr(at, end - at);
            if (!name.empty() && !name.starts_with("decode_") && name != "no" && name != "empty" && name != "blank")
                m_imports.insert(std::string(name));
            if (end == std::string_view::npos)
                break;
            at = end + 1;
        }
    }

    std::set<std::string> m_imports;
    std::set<std::string> m_written;
    std::vector<std::string> m_problems;
    std::ostringstream m_out;
};

// Lines of at most this many characters, as the page's sources keep.
inline constexpr std::size_t line_width = 120;

// `text` after `lead`, in lines of at most line_width characters, broken
// after a field's "; " and carried on after `indent`.
inline std::string wrapped(std::string lead, std::string_view text, std::string_view indent)
{
    std::string out;
    std::string line = std::move(lead);
    std::size_t from = 0;
    while (from < text.size()) {
        auto end = text.size();
        if (line.size() + (end - from) > line_width) {
            auto const room = line_width - line.size();
            end = text.rfind("; ", from + room - 1);
            end = (end == std::string_view::npos || end < from) ? text.size() : end + 1;
        }
        line += text.substr(from, end - from);
        from = end;
        if (from < text.size()) {
            out += line + "\n";
            line = indent;
            ++from;
        }
    }
    return out + line + "\n";
}

template<typename Variant, typename One>
void each_alternative(One&& one)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (one(Type<std::variant_alternative_t<I, Variant>> {}), ...);
    }(std::make_index_sequence<std::variant_size_v<Variant>> {});
}

// The union of an edit family's alternatives, tagged by `tag_key`, one
// alternative a line, longer ones wrapped after a field.
template<typename Variant>
std::string family_type(std::string_view name, std::string_view tag_key)
{
    std::string out = "export type " + std::string(name) + " =\n";
    each_alternative<Variant>([&](auto alternative) {
        using Alternative = typename decltype(alternative)::type;
        auto const tag = std::string(tag_key) + ": '" + std::string(Alternative::TAG) + "'; ";
        out += wrapped("  | ", object_type_of<Alternative>(tag), "      ");
    });
    out.back() = ';';
    return out + "\n";
}

// An interface naming each alternative of a family by its tag, with its
// fields.
template<typename Variant>
std::string tagged_fields(std::string_view name)
{
    std::string out = "export interface " + std::string(name) + " {\n";
    each_alternative<Variant>([&](auto alternative) {
        using Alternative = typename decltype(alternative)::type;
        auto type = object_type_of<Alternative>("");
        if (type == "{  }")
            type = "Record<never, never>";
        out += wrapped("  " + std::string(Alternative::TAG) + ": ", type + ";", "    ");
    });
    return out + "}\n";
}

}

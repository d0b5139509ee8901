#pragma once

// The one JSON module of the program: a strict reader that keeps numbers as
// written and remembers where each value ended (so typed decoders can report
// positions), and a writer with the compact and the two-space pretty form.
//
// This header is the public surface; it must stay compilable with the
// front end's Emscripten (clang 14, libc++ 14): no <format>, <expected>,
// threads, filesystem or ICU here or in the sources behind it.
// Emscripten's libc++ 14 has no floating-point std::to_chars/from_chars, so
// float text goes through one small file with two forms: to_chars and
// from_chars natively (locale-independent: the desktop shell's GTK sets the
// locale), snprintf/strtod under __EMSCRIPTEN__, where only the C locale
// exists.

#include "util/expected.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::json {

// A place in the text: line from 1, column in bytes from the line's start,
// where the first byte of a line is column 1 and "nothing read yet" is 0.
struct Position {
    std::uint32_t line { 0 };
    std::uint32_t column { 0 };
    bool known() const { return line != 0; }
    friend bool operator==(Position, Position) = default;
};

// A reader or decoder failure. `message` is the bare description
// ("EOF while parsing a value", "missing field `id`"); `text()` adds
// " at line L column C" when the position is known.
struct Error {
    std::string message;
    Position position {};

    std::string text() const;
    friend bool operator==(Error const&, Error const&) = default;
};

template<typename T>
using Result = Expected<T, Error>;

// A number as it was written: a whole number without fraction or exponent
// stays an integer (unsigned when it is not negative), anything else is a
// 64-bit float. Integers that do not fit 64 bits become floats.
class Number {
public:
    enum class Kind { Unsigned, Signed, Float };

    Number() = default;
    static Number from_unsigned(std::uint64_t);
    static Number from_signed(std::int64_t); // non-negative values become Unsigned
    static Number from_float(double);

    Kind kind() const { return m_kind; }
    bool is_integer() const { return m_kind != Kind::Float; }
    bool is_unsigned() const { return m_kind == Kind::Unsigned; }
    bool is_float() const { return m_kind == Kind::Float; }
    std::uint64_t as_unsigned() const { return m_bits.u; }
    std::int64_t as_signed() const { return m_bits.i; }
    double as_float() const { return m_bits.f; }
    // The value as a double whatever the kind.
    double to_double() const;

    friend bool operator==(Number const&, Number const&);

private:
    Kind m_kind { Kind::Unsigned };
    union {
        std::uint64_t u;
        std::int64_t i;
        double f;
    } m_bits { 0 };
};

class Value;

struct Member;
using Array = std::vector<Value>;
// Members in the order they stand; the reader keeps every member, repeated
// keys included, so decoders can refuse or take the last one as their
// format says. `canonical()` turns this into the generic object form.
using Object = std::vector<Member>;

enum class Type { Null, Bool, Number, String, Array, Object };

class Value {
public:
    Value() = default; // null
    Value(std::nullptr_t) { }
    Value(bool);
    Value(Number);
    Value(int);
    Value(std::int64_t);
    Value(std::uint64_t);
    Value(double);
    Value(std::string);
    Value(std::string_view);
    Value(char const*);
    Value(Array);
    Value(Object);

    Value(Value const&);
    Value(Value&&) noexcept;
    Value& operator=(Value const&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    // Defined out of line: Member is not complete yet at this point.
    static Value array();
    static Value object();

    Type type() const { return m_type; }
    bool is_null() const { return m_type == Type::Null; }
    bool is_bool() const { return m_type == Type::Bool; }
    bool is_number() const { return m_type == Type::Number; }
    bool is_string() const { return m_type == Type::String; }
    bool is_array() const { return m_type == Type::Array; }
    bool is_object() const { return m_type == Type::Object; }

    // Accessors assert on the wrong type.
    bool as_bool() const;
    Number const& as_number() const;
    std::string const& as_string() const;
    std::string& as_string();
    Array const& as_array() const;
    Array& as_array();
    Object const& as_object() const;
    Object& as_object();

    // Object helpers. `find` answers the last member with the key (the
    // value that counts where a repeated key keeps the last), or nullptr.
    Value const* find(std::string_view key) const;
    Value* find(std::string_view key);
    // Replaces the last member with the key, or appends a new one.
    Value& set(std::string key, Value value);
    // Appends without looking for an earlier member (record writers).
    Value& push(std::string key, Value value);
    // Array helper.
    Value& push(Value value);

    // Where the reader found the value: the position of its last byte (for a
    // string its closing quote, for a container its closing bracket).
    // Unknown (0:0) for values built in code.
    Position end() const { return m_end; }
    void set_end(Position position) { m_end = position; }

    // Structural equality; positions are ignored, member order counts.
    friend bool operator==(Value const&, Value const&);

    // A copy in the generic form: every object's keys in ascending byte
    // order, of a repeated key the last value kept. Positions are kept.
    Value canonical() const;

private:
    void destroy();
    void copy_from(Value const&);
    void move_from(Value&&) noexcept;

    // Strings and containers live in place, so a short string costs no
    // allocation and a container one (its elements); reading a large
    // document is mostly allocation otherwise. The vector members are of
    // types still incomplete here, which std::vector allows. The active
    // member follows m_type and is built and ended by hand.
    union Data {
        Data()
            : b(false)
        {
        }
        ~Data() { }
        bool b;
        Number n;
        std::string s;
        Array a;
        Object o;
    };

    Position m_end {};
    Type m_type { Type::Null };
    Data m_data;
};

struct Member {
    std::string key;
    Value value;
    // Position of the key's closing quote.
    Position key_end {};
    // Where the member's value stands in the parsed text, as a byte offset
    // and length, so a file can be rewritten member by member keeping the
    // exact source text of the members it does not change. Zero for
    // members built in code.
    std::size_t value_offset { 0 };
    std::size_t value_length { 0 };
    // Structural: key and value only.
    friend bool operator==(Member const& a, Member const& b) { return a.key == b.key && a.value == b.value; }
};

// Moves and the end of a value sit in the reader's and every container's
// inner loops, so their common cases are inline; they need Member complete.
inline Value::Value(Value&& other) noexcept
{
    move_from(std::move(other));
}

inline Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    // A scalar owns nothing the other could live in.
    if (m_type < Type::String) {
        move_from(std::move(other));
        return *this;
    }
    // Take the other's data before releasing ours, which may own it.
    Value taken(std::move(other));
    destroy();
    move_from(std::move(taken));
    return *this;
}

inline Value::~Value()
{
    if (m_type >= Type::String)
        destroy();
}

// Expects this value to hold nothing (null, or just destroyed); leaves the
// other null, as a moved-from value reads.
inline void Value::move_from(Value&& other) noexcept
{
    m_end = other.m_end;
    switch (other.m_type) {
    case Type::Null:
        m_data.b = false;
        break;
    case Type::Bool:
        m_data.b = other.m_data.b;
        break;
    case Type::Number:
        new (&m_data.n) Number(other.m_data.n);
        break;
    case Type::String:
        new (&m_data.s) std::string(std::move(other.m_data.s));
        std::destroy_at(&other.m_data.s);
        break;
    case Type::Array:
        new (&m_data.a) Array(std::move(other.m_data.a));
        std::destroy_at(&other.m_data.a);
        break;
    case Type::Object:
        new (&m_data.o) Object(std::move(other.m_data.o));
        std::destroy_at(&other.m_data.o);
        break;
    }
    m_type = other.m_type;
    other.m_type = Type::Null;
    other.m_data.b = false;
}

// Strict RFC 8259: one value, white space (space, tab, line feed, carriage
// return) around it and nothing else. Refused: a byte-order mark, comments,
// trailing commas, leading zeros, lone surrogates in \u escapes, invalid
// UTF-8, control characters in strings, and a 128th level of nesting
// (127 nested arrays or objects still read). "-0" reads as the float -0.0
// so that its sign survives a rewrite; every other whole number without
// fraction or exponent is an integer.
// Messages and positions follow the usual Rust-style reader wording:
// "EOF while parsing a value at line 1 column 0",
// "trailing characters at line 1 column 3", "expected value at line …".
Result<Value> parse(std::string_view text);

// Like `parse`, then `canonical()`: the generic form used where a format
// holds free-form JSON.
Result<Value> parse_canonical(std::string_view text);

enum class Style { Compact, Pretty };

// Writes a value. Objects are written in member order (call canonical()
// first for the generic order). Pretty is the two-space form with ": "
// after keys, empty containers as [] and {}, and no final line feed.
// Floats: shortest text that reads back to the same double, ".0" added to a
// whole number, exponent form outside 1e-5 <= |x| < 1e16 ("1e16", "1.5e-7");
// non-finite floats are written as null. Strings escape '"', '\\' and
// control characters (\b \f \n \r \t, others as \u00XX); everything else,
// '/' and non-ASCII included, is written as it is. Invalid UTF-8 in a
// string is written with each bad sequence replaced by U+FFFD.
std::string write(Value const& value, Style style = Style::Compact);
void write_to(std::string& out, Value const& value, Style style = Style::Compact);

// Appends a JSON string literal (with quotes) for `text` to `out`.
void write_string(std::string& out, std::string_view text);

}

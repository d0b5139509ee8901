#include "json/json.h"

#include "json/float_text.h"
#include "json/plain_run.h"
#include "json/sink.h"
#include "util/utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarnwick::json {

using detail::Sink;

namespace {

// What each byte below 0x80 becomes inside a string literal: 0 for itself,
// 'u' for \u00XX, else the letter after the backslash.
struct EscapeTable {
    char escape[128];
    constexpr EscapeTable()
        : escape()
    {
        for (int i = 0; i < 0x20; ++i)
            escape[i] = 'u';
        escape[0x08] = 'b';
        escape[0x0C] = 'f';
        escape[0x0A] = 'n';
        escape[0x0D] = 'r';
        escape[0x09] = 't';
        escape[0x22] = '"';
        escape[0x5C] = '\\';
    }
};
constexpr EscapeTable escape_table {};

// Writes the escape of a byte below 0x80 that is not plain; answers the
// end of what it wrote (at most six bytes).
char* put_escape(char* at, unsigned char c)
{
    char kind = escape_table.escape[c];
    *at++ = '\\';
    if (kind != 'u') {
        *at++ = kind;
        return at;
    }
    static constexpr char hex[] = "0123456789abcdef";
    char const code[5] = { 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
    std::memcpy(at, code, 5);
    return at + 5;
}

}

namespace {

template<bool quotes>
void append_literal(Sink& out, std::string_view text)
{
    char const* at = text.data();
    char const* const end = at + text.size();
    // Plain bytes are copied one for one, so room for the whole text, its
    // quotes and one word's overreach is all the common case needs. Before
    // an escape or a replacement (which write more than they read) the room
    // is checked again against what is left.
    out.ensure(text.size() + 16);
    char* to = out.cursor();
    if constexpr (quotes)
        *to++ = '"';
    while (true) {
        // Eight bytes are stored before they are tested; the room kept
        // ahead covers the bytes past a run that are then written over.
        while (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::memcpy(to, &word, 8);
            std::uint64_t marks = plain_marks(word);
            if (marks) {
                if constexpr (words_are_little_endian) {
                    auto const plain = plain_prefix(marks);
                    at += plain;
                    to += plain;
                }
                break;
            }
            at += 8;
            to += 8;
        }
        while (at < end && is_plain_byte(static_cast<unsigned char>(*at)))
            *to++ = *at++;
        if (at == end)
            break;
        auto const left = static_cast<std::size_t>(end - at);
        if (out.room(to) < left + 16) {
            out.advance(static_cast<std::size_t>(to - out.cursor()));
            out.ensure(left + 16);
            to = out.cursor();
        }
        auto const c = static_cast<unsigned char>(*at);
        if (c < 0x80) {
            to = put_escape(to, c);
            ++at;
            continue;
        }
        auto const* bytes = reinterpret_cast<unsigned char const*>(at);
        auto step = utf8_step(bytes, bytes + left);
        if (step.valid) {
            std::memcpy(to, at, step.length);
            to += step.length;
        } else {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
        }
        at += step.length;
    }
    if constexpr (quotes)
        *to++ = '"';
    out.advance(static_cast<std::size_t>(to - out.cursor()));
}

}

namespace detail {

void append_string(Sink& out, std::string_view text)
{
    append_literal<true>(out, text);
}

void append_string_inside(Sink& out, std::string_view text)
{
    append_literal<false>(out, text);
}

void append_number(Sink& out, Number const& number)
{
    char buffer[24];
    switch (number.kind()) {
    case Number::Kind::Unsigned: {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number.as_unsigned());
        out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
        return;
    }
    case Number::Kind::Signed: {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, number.as_signed());
        out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
        return;
    }
    case Number::Kind::Float:
        if (!std::isfinite(number.as_float())) {
            out.append("null", 4);
            return;
        }
        char text[32];
        out.append(text, float_text::format_float(number.as_float(), text));
        return;
    }
}

void append_new_line(Sink& out, std::size_t depth)
{
    // A line feed and up to 64 levels of indent in one copy.
    static constexpr char indent[] = "\n"
                                     "                                                                "
                                     "                                                                ";
    std::size_t length = 1 + depth * 2;
    if (length <= sizeof indent - 1) {
        out.append(indent, length);
        return;
    }
    out.put('\n');
    out.fill(depth * 2, ' ');
}

}

namespace {

using detail::append_new_line;
using detail::append_number;
using detail::append_string;

// Roughly the written length, so the output grows once or twice instead of
// through a chain of copies; members read from text contribute their
// source length without a walk into their values.
std::size_t expected_length(Value const& value, bool pretty, std::size_t depth)
{
    switch (value.type()) {
    case Type::Null:
    case Type::Bool:
        return 5;
    case Type::Number:
        return value.as_number().is_float() ? 24 : 20;
    case Type::String:
        return value.as_string().size() + 2;
    case Type::Array: {
        std::size_t total = 2;
        std::size_t line = pretty ? 2 + (depth + 1) * 2 : 1;
        for (auto const& element : value.as_array())
            total += line + expected_length(element, pretty, depth + 1);
        return total + (pretty ? 1 + depth * 2 : 0);
    }
    case Type::Object: {
        std::size_t total = 2;
        std::size_t line = pretty ? 4 + (depth + 1) * 2 : 2;
        // A member read from text already knows its value's length there;
        // that is close enough and saves walking down into it.
        for (auto const& member : value.as_object()) {
            std::size_t inner = member.value_length ? member.value_length : expected_length(member.value, pretty, depth + 1);
            total += line + member.key.size() + 2 + inner;
        }
        return total + (pretty ? 1 + depth * 2 : 0);
    }
    }
    return 0;
}

class Writer {
public:
    Writer(Sink& out, Style style, std::size_t depth = 0)
        : m_out(out)
        , m_pretty(style == Style::Pretty)
        , m_depth(depth)
    {
    }

    void write(Value const& value)
    {
        switch (value.type()) {
        case Type::Null:
            m_out.append("null", 4);
            return;
        case Type::Bool:
            if (value.as_bool())
                m_out.append("true", 4);
            else
                m_out.append("false", 5);
            return;
        case Type::Number:
            append_number(m_out, value.as_number());
            return;
        case Type::String:
            append_string(m_out, value.as_string());
            return;
        case Type::Array:
            write_array(value.as_array());
            return;
        case Type::Object:
            write_object(value.as_object());
            return;
        }
    }

private:
    void new_line() { append_new_line(m_out, m_depth); }

    void write_array(Array const& elements)
    {
        m_out.put('[');
        if (elements.empty()) {
            m_out.put(']');
            return;
        }
        ++m_depth;
        bool first = true;
        for (auto const& element : elements) {
            if (!first)
                m_out.put(',');
            first = false;
            if (m_pretty)
                new_line();
            write(element);
        }
        --m_depth;
        if (m_pretty)
            new_line();
        m_out.put(']');
    }

    void write_object(Object const& members)
    {
        m_out.put('{');
        if (members.empty()) {
            m_out.put('}');
            return;
        }
        ++m_depth;
        bool first = true;
        for (auto const& member : members) {
            if (!first)
                m_out.put(',');
            first = false;
            if (m_pretty)
                new_line();
            append_string(m_out, member.key);
            if (m_pretty)
                m_out.append(": ", 2);
            else
                m_out.put(':');
            write(member.value);
        }
        --m_depth;
        if (m_pretty)
            new_line();
        m_out.put('}');
    }

    Sink& m_out;
    bool m_pretty;
    std::size_t m_depth { 0 };
};

}

void detail::append_value(Sink& out, Value const& value, Style style, std::size_t depth)
{
    Writer(out, style, depth).write(value);
}

void write_string(std::string& out, std::string_view text)
{
    Sink sink(out, text.size() + 2);
    append_string(sink, text);
}

void write_to(std::string& out, Value const& value, Style style)
{
    Sink sink(out, expected_length(value, style == Style::Pretty, 0));
    Writer(sink, style).write(value);
}

std::string write(Value const& value, Style style)
{
    std::string out;
    write_to(out, value, style);
    return out;
}

}

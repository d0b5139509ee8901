#include "json/json.h"

#include "json/float_text.h"
#include "json/plain_run.h"
#include "json/utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tarnwick::json {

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

// Writes straight into the caller's string through a raw pointer, without
// std::string's per-append checks: the string is grown ahead by resizing
// and cut to the written length at the end.
class Sink {
public:
    Sink(std::string& out, std::size_t expected)
        : m_out(out)
        , m_used(out.size())
    {
        reset(m_used + (expected < 64 ? 64 : expected));
    }
    Sink(Sink const&) = delete;
    Sink& operator=(Sink const&) = delete;
    ~Sink() { m_out.resize(static_cast<std::size_t>(m_at - m_out.data())); }

    void put(char c)
    {
        if (m_at == m_end)
            grow(1);
        *m_at++ = c;
    }
    void append(char const* text, std::size_t length)
    {
        if (static_cast<std::size_t>(m_end - m_at) < length)
            grow(length);
        std::memcpy(m_at, text, length);
        m_at += length;
    }
    // Room for `count` more bytes, written through `cursor()` and `advance`.
    void ensure(std::size_t count)
    {
        if (static_cast<std::size_t>(m_end - m_at) < count)
            grow(count);
    }
    char* cursor() { return m_at; }
    void advance(std::size_t count) { m_at += count; }
    void fill(std::size_t count, char c)
    {
        if (static_cast<std::size_t>(m_end - m_at) < count)
            grow(count);
        std::memset(m_at, c, count);
        m_at += count;
    }

private:
    void reset(std::size_t size)
    {
        m_out.resize(size);
        m_at = m_out.data() + m_used;
        m_end = m_out.data() + m_out.size();
    }

    void grow(std::size_t needed)
    {
        m_used = static_cast<std::size_t>(m_at - m_out.data());
        std::size_t wanted = m_out.size() * 2;
        while (wanted - m_used < needed)
            wanted *= 2;
        reset(wanted);
    }

    std::string& m_out;
    std::size_t m_used;
    char* m_at { nullptr };
    char* m_end { nullptr };
};

template<typename Out>
void append_escape(Out& out, unsigned char c)
{
    char kind = escape_table.escape[c];
    if (kind != 'u') {
        char const pair[2] = { '\\', kind };
        out.append(pair, 2);
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    char const code[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
    out.append(code, 6);
}

template<typename Out>
void append_replacement(Out& out)
{
    out.append("\xEF\xBF\xBD", 3);
}

// The common case in one step: a string with nothing to escape.
bool append_plain_string(Sink& out, std::string_view text)
{
    char const* end = text.data() + text.size();
    if (skip_plain_run(text.data(), end) != end)
        return false;
    out.ensure(text.size() + 2);
    char* at = out.cursor();
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '"';
    out.advance(text.size() + 2);
    return true;
}

bool append_plain_string(std::string&, std::string_view)
{
    return false;
}

template<typename Out>
void append_string(Out& out, std::string_view text)
{
    if (append_plain_string(out, text))
        return;
    out.append("\"", 1);
    auto const* at = reinterpret_cast<unsigned char const*>(text.data());
    auto const* end = at + text.size();
    auto const* run = at;
    auto flush = [&] { out.append(reinterpret_cast<char const*>(run), static_cast<std::size_t>(at - run)); };
    while (at < end) {
        at = reinterpret_cast<unsigned char const*>(skip_plain_run(reinterpret_cast<char const*>(at), reinterpret_cast<char const*>(end)));
        if (at == end)
            break;
        unsigned char c = *at;
        if (c < 0x80) {
            flush();
            append_escape(out, c);
            ++at;
            run = at;
            continue;
        }
        auto step = utf8::step(at, end);
        if (step.valid) {
            at += step.length;
            continue;
        }
        flush();
        append_replacement(out);
        at += step.length;
        run = at;
    }
    flush();
    out.append("\"", 1);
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
    Writer(Sink& out, Style style)
        : m_out(out)
        , m_pretty(style == Style::Pretty)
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
    void new_line()
    {
        // A line feed and up to 64 levels of indent in one copy.
        static constexpr char indent[] = "\n"
                                         "                                                                "
                                         "                                                                ";
        std::size_t length = 1 + m_depth * 2;
        if (length <= sizeof indent - 1) {
            m_out.append(indent, length);
            return;
        }
        m_out.put('\n');
        m_out.fill(m_depth * 2, ' ');
    }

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

void write_string(std::string& out, std::string_view text)
{
    out.reserve(out.size() + text.size() + 2);
    append_string(out, text);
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

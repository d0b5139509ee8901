#pragma once

// The writer's output buffer and pieces, shared by the whole-value writer
// and the piecewise pretty writer so both write the same bytes. Not part of
// the module's public surface.

#include "json/json.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnwick::json::detail {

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
    // Bytes that can still be written from `at`, a place at or after the
    // cursor that writing through it reached.
    std::size_t room(char const* at) const { return static_cast<std::size_t>(m_end - at); }
    void advance(std::size_t count) { m_at += count; }
    // The whole text so far, and its length: what a piece just written
    // holds is read back from there.
    char const* data() const { return m_out.data(); }
    std::size_t written() const { return static_cast<std::size_t>(m_at - m_out.data()); }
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

// A JSON string literal for `text`, invalid UTF-8 replaced by U+FFFD.
void append_string(Sink& out, std::string_view text);
// The same without its two quotes: what `text` becomes inside a literal.
void append_string_inside(Sink& out, std::string_view text);
void append_number(Sink& out, Number const& number);
// A line feed and two spaces for each level of `depth`.
void append_new_line(Sink& out, std::size_t depth);
// A whole value as its first line stood at `depth` levels of indent.
void append_value(Sink& out, Value const& value, Style style, std::size_t depth);

}

#include "json/pretty_writer.h"

#include <cassert>
#include <cmath>
#include <string>
#include <utility>

namespace tarnwick::json {

PrettyWriter::PrettyWriter(std::string& out, std::size_t expected)
    : m_sink(out, expected)
{
    m_filled.reserve(8);
}

// The quoted form is a little longer than the pretty text (its quotes are
// escaped), the compact one shorter (no indent).
PrettyWriter::PrettyWriter(TwoForms out, std::size_t expected)
    : m_sink(out.quoted, expected + expected / 4)
{
    m_compact.emplace(out.compact, expected - expected / 4);
    m_filled.reserve(8);
}

void PrettyWriter::put(char c)
{
    m_sink.put(c);
    if (m_compact)
        m_compact->put(c);
}

void PrettyWriter::new_line()
{
    if (!m_compact) {
        detail::append_new_line(m_sink, m_filled.size());
        return;
    }
    m_sink.append("\\n", 2);
    m_sink.fill(m_filled.size() * 2, ' ');
}

void PrettyWriter::literal(std::string_view text)
{
    if (!m_compact) {
        detail::append_string(m_sink, text);
        return;
    }
    auto const from = m_compact->written();
    detail::append_string(*m_compact, text);
    // The literal's own quotes are escaped here, so that its inside, most
    // often plain, is copied in one run.
    std::string_view const inside(m_compact->data() + from + 1, m_compact->written() - from - 2);
    m_sink.append("\\\"", 2);
    detail::append_string_inside(m_sink, inside);
    m_sink.append("\\\"", 2);
}

void PrettyWriter::number_text(Number const& number)
{
    if (!m_compact) {
        detail::append_number(m_sink, number);
        return;
    }
    auto const from = m_compact->written();
    detail::append_number(*m_compact, number);
    // A number's text needs no escape.
    m_sink.append(m_compact->data() + from, m_compact->written() - from);
}

void PrettyWriter::before_item()
{
    if (m_after_key) {
        m_after_key = false;
        return;
    }
    if (m_filled.empty())
        return;
    if (m_filled.back())
        put(',');
    m_filled.back() = true;
    new_line();
}

void PrettyWriter::open(char bracket)
{
    before_item();
    put(bracket);
    m_filled.push_back(false);
}

void PrettyWriter::close(char bracket)
{
    bool filled = m_filled.back();
    m_filled.pop_back();
    if (filled)
        new_line();
    put(bracket);
}

void PrettyWriter::begin_object()
{
    open('{');
}

void PrettyWriter::end_object()
{
    close('}');
}

void PrettyWriter::begin_array()
{
    open('[');
}

void PrettyWriter::end_array()
{
    close(']');
}

void PrettyWriter::key(std::string_view name)
{
    before_item();
    literal(name);
    m_sink.append(": ", 2);
    if (m_compact)
        m_compact->put(':');
    m_after_key = true;
}

void PrettyWriter::string(std::string_view text)
{
    before_item();
    literal(text);
}

void PrettyWriter::number(std::uint64_t number)
{
    before_item();
    number_text(Number::from_unsigned(number));
}

void PrettyWriter::number(double number)
{
    before_item();
    number_text(Number::from_float(number));
}

void PrettyWriter::boolean(bool value)
{
    before_item();
    if (value) {
        m_sink.append("true", 4);
        if (m_compact)
            m_compact->append("true", 4);
    } else {
        m_sink.append("false", 5);
        if (m_compact)
            m_compact->append("false", 5);
    }
}

void PrettyWriter::value(Value const& value)
{
    before_item();
    if (!m_compact) {
        detail::append_value(m_sink, value, Style::Pretty, m_filled.size());
        return;
    }
    std::string pretty;
    {
        detail::Sink out(pretty, 64);
        detail::append_value(out, value, Style::Pretty, m_filled.size());
    }
    detail::append_string_inside(m_sink, pretty);
    detail::append_value(*m_compact, value, Style::Compact, 0);
}

Value written_value(std::function<void(PrettyWriter&)> const& write)
{
    std::string text;
    {
        PrettyWriter out(text, 256);
        write(out);
    }
    // What the writer wrote is JSON, its texts made valid UTF-8.
    auto read = parse(text);
    assert(read.ok() && "the pretty writer wrote JSON that does not read back");
    return std::move(read).value();
}

}

#include "json/pretty_writer.h"

#include <cmath>

namespace tarnwick::json {

PrettyWriter::PrettyWriter(std::string& out, std::size_t expected)
    : m_sink(out, expected)
{
    m_filled.reserve(8);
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
        m_sink.put(',');
    m_filled.back() = true;
    detail::append_new_line(m_sink, m_filled.size());
}

void PrettyWriter::open(char bracket)
{
    before_item();
    m_sink.put(bracket);
    m_filled.push_back(false);
}

void PrettyWriter::close(char bracket)
{
    bool filled = m_filled.back();
    m_filled.pop_back();
    if (filled)
        detail::append_new_line(m_sink, m_filled.size());
    m_sink.put(bracket);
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
    detail::append_string(m_sink, name);
    m_sink.append(": ", 2);
    m_after_key = true;
}

void PrettyWriter::string(std::string_view text)
{
    before_item();
    detail::append_string(m_sink, text);
}

void PrettyWriter::number(std::uint64_t number)
{
    before_item();
    detail::append_number(m_sink, Number::from_unsigned(number));
}

void PrettyWriter::number(double number)
{
    before_item();
    detail::append_number(m_sink, Number::from_float(number));
}

void PrettyWriter::boolean(bool value)
{
    before_item();
    if (value)
        m_sink.append("true", 4);
    else
        m_sink.append("false", 5);
}

void PrettyWriter::value(Value const& value)
{
    before_item();
    detail::append_value(m_sink, value, Style::Pretty, m_filled.size());
}

}

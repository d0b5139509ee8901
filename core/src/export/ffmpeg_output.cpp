#include "export/ffmpeg_output.h"

#include "util/utf8.h"
#include "util/white_space.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tarnwick {

namespace {

// from_chars takes no leading '+', which a decimal reader accepts.
std::optional<double> parse_decimal(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    double value = 0;
    auto const* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range && ptr == end) {
        // Too far from zero, or too close to it, to hold.
        auto exponent = text.find_first_of("eE");
        bool tiny = exponent != std::string_view::npos && text.substr(exponent + 1).starts_with('-');
        if (tiny)
            return 0.0;
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (ec != std::errc {} || ptr != end)
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}

std::optional<double> progress_fraction(std::string_view line, double total_seconds)
{
    constexpr std::string_view micro_name = "out_time_us=";
    constexpr std::string_view milli_name = "out_time_ms=";
    if (!line.starts_with(micro_name) && !line.starts_with(milli_name))
        return std::nullopt;
    auto value = parse_decimal(trim_white_space(line.substr(micro_name.size())));
    if (!value || std::isnan(*value))
        return std::nullopt;
    double fraction = *value / 1000000.0 / total_seconds;
    if (std::isnan(fraction))
        return std::nullopt;
    if (fraction < 0)
        return 0.0;
    if (fraction > 1)
        return 1.0;
    return fraction;
}

std::string stderr_tail(std::string_view stderr_text)
{
    if (!utf8::is_valid(stderr_text))
        return {};
    auto lines = split_lines(stderr_text);
    std::size_t first = lines.size() > 4 ? lines.size() - 4 : 0;
    std::string tail;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i != first)
            tail += ' ';
        tail += lines[i];
    }
    return tail;
}

std::string exit_code_detail(std::uint32_t code)
{
    char digits[16];
    if (code & 0x80000000u)
        std::snprintf(digits, sizeof digits, "0x%x", code);
    else
        std::snprintf(digits, sizeof digits, "%u", code);
    return std::string("exit code: ") + digits;
}

void LineSplitter::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            return;
        }
        if (m_partial.empty()) {
            emit(bytes.substr(0, end));
        } else {
            m_partial.append(bytes.substr(0, end));
            emit(m_partial);
            m_partial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void LineSplitter::finish()
{
    if (m_partial.empty())
        return;
    std::string last = std::move(m_partial);
    m_partial.clear();
    emit(last);
}

void LineSplitter::emit(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    m_sink(line);
}

}

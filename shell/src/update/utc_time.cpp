#include "update/utc_time.h"

#include <chrono>

namespace tarnwick::update {

namespace {

constexpr std::uint64_t last_second_of_9999 = 253402300799ULL;

// Days since 1970-01-01 for a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    std::int64_t const era = (year >= 0 ? year : year - 399) / 400;
    auto const year_of_era = static_cast<unsigned>(year - era * 400);
    unsigned const day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned const day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civil_from_days(std::int64_t days)
{
    days += 719468;
    std::int64_t const era = (days >= 0 ? days : days - 146096) / 146097;
    auto const day_of_era = static_cast<unsigned>(days - era * 146097);
    unsigned const year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    unsigned const day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    unsigned const shifted_month = (5 * day_of_year + 2) / 153;
    unsigned const day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
    unsigned const month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    std::int64_t const year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return { year, month, day };
}

void put_digits(std::string& out, std::uint64_t value, int width)
{
    std::string digits(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out += digits;
}

bool is_leap_year(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned days_in_month(std::int64_t year, unsigned month)
{
    static constexpr unsigned lengths[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    if (month == 2 && is_leap_year(year))
        return 29;
    return lengths[month - 1];
}

// Reads exactly `count` digits at `at`.
std::optional<unsigned> read_digits(std::string_view text, std::size_t& at, std::size_t count)
{
    if (at + count > text.size())
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    at += count;
    return value;
}

bool expect(std::string_view text, std::size_t& at, char wanted)
{
    if (at >= text.size() || text[at] != wanted)
        return false;
    ++at;
    return true;
}

}

std::string format_utc_seconds(std::uint64_t seconds)
{
    if (seconds > last_second_of_9999)
        return {};
    auto const days = static_cast<std::int64_t>(seconds / 86400);
    std::uint64_t const of_day = seconds % 86400;
    auto const date = civil_from_days(days);
    std::string text;
    text.reserve(20);
    put_digits(text, static_cast<std::uint64_t>(date.year), 4);
    text += '-';
    put_digits(text, date.month, 2);
    text += '-';
    put_digits(text, date.day, 2);
    text += 'T';
    put_digits(text, of_day / 3600, 2);
    text += ':';
    put_digits(text, of_day / 60 % 60, 2);
    text += ':';
    put_digits(text, of_day % 60, 2);
    text += 'Z';
    return text;
}

std::uint64_t unix_now_seconds()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text)
{
    std::size_t at = 0;
    auto year = read_digits(text, at, 4);
    if (!year || !expect(text, at, '-'))
        return std::nullopt;
    auto month = read_digits(text, at, 2);
    if (!month || !expect(text, at, '-'))
        return std::nullopt;
    auto day = read_digits(text, at, 2);
    if (!day || at >= text.size())
        return std::nullopt;
    char separator = text[at++];
    if (separator != 'T' && separator != 't' && separator != ' ')
        return std::nullopt;
    auto hour = read_digits(text, at, 2);
    if (!hour || !expect(text, at, ':'))
        return std::nullopt;
    auto minute = read_digits(text, at, 2);
    if (!minute || !expect(text, at, ':'))
        return std::nullopt;
    auto second = read_digits(text, at, 2);
    if (!second)
        return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
    }
    if (at >= text.size())
        return std::nullopt;
    std::int64_t offset = 0;
    char zone = text[at++];
    if (zone == '+' || zone == '-') {
        auto offset_hour = read_digits(text, at, 2);
        if (!offset_hour || !expect(text, at, ':'))
            return std::nullopt;
        auto offset_minute = read_digits(text, at, 2);
        if (!offset_minute || *offset_hour > 23 || *offset_minute > 59)
            return std::nullopt;
        offset = (static_cast<std::int64_t>(*offset_hour) * 60 + *offset_minute) * 60;
        if (zone == '-')
            offset = -offset;
    } else if (zone != 'Z' && zone != 'z') {
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month))
        return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    std::int64_t const days = days_from_civil(*year, *month, *day);
    std::int64_t const local = days * 86400 + *hour * 3600 + *minute * 60 + *second;
    return local - offset;
}

}

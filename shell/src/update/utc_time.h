#pragma once

// Times as the self-updater writes and reads them: whole seconds since
// 1970-01-01T00:00:00Z, and RFC 3339 text in UTC. The standard library here
// has no std::chrono::parse, so both directions are written out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

// "YYYY-MM-DDTHH:MM:SSZ" (proleptic Gregorian, every day 86,400 seconds)
// for 0 to 253402300799; the empty text after the last second of 9999.
[[nodiscard]] std::string format_utc_seconds(std::uint64_t seconds);

// The system clock in whole seconds since 1970, the fraction dropped; 0
// for a clock set before 1970.
[[nodiscard]] std::uint64_t unix_now_seconds();

// An RFC 3339 date and time with its offset ("2025-01-02T03:04:05Z",
// "2025-01-02t03:04:05.5+01:00"; 'T', 't' or a space between date and
// time; a leap second 60 is taken as the next second's start) as whole
// seconds since 1970 in UTC, the fraction dropped. None when the text is
// not of that form or names no real date.
[[nodiscard]] std::optional<std::int64_t> parse_rfc3339_seconds(std::string_view text);

}

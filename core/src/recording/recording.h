#pragma once

// The recording document: a script of lines to read aloud and the takes
// recorded of each line, as kept in a recording folder's metadata.json.
// Each record lists its own keys, the required ones first in the order
// their absence is reported (json/record.h reads them, json/record_write.h
// writes them in that order).

#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Keys a record does not know, with their values, kept so that a document
// written by a newer or other program survives a load and a save. Ordered
// by key, which is also the order they are written back in.
using DocumentExtra = std::map<std::string, json::Value, std::less<>>;

struct Take {
    std::string id;
    // Relative to the recording folder, '/'-separated.
    std::string path;
    double duration { 0.0 };
    std::string recorded_at;
    // The words the take was read from.
    std::string text;
    bool kept { false };
    std::vector<std::uint8_t> peaks;
    DocumentExtra extra;

    friend bool operator==(Take const&, Take const&) = default;

    static constexpr std::string_view NAME = "Take";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Take::id),
            json::field("path", Presence::Required, &Take::path),
            json::field("duration", Presence::Required, &Take::duration),
            json::field("recordedAt", Presence::Defaulted, &Take::recorded_at),
            json::field("text", Presence::Defaulted, &Take::text), json::field("kept", Presence::Defaulted, &Take::kept).omitted_when_default(),
            json::field("peaks", Presence::Defaulted, &Take::peaks).omitted_when_default(), json::extra_members(&Take::extra));
    }
};

struct Line {
    std::string id;
    // Absent and empty differ: only a missing or null title is none.
    std::optional<std::string> title;
    std::string text;
    std::optional<std::string> direction;
    std::vector<Take> takes;
    DocumentExtra extra;

    friend bool operator==(Line const&, Line const&) = default;

    static constexpr std::string_view NAME = "Line";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Line::id),
            json::field("title", Presence::Optional, &Line::title), json::field("text", Presence::Defaulted, &Line::text),
            json::field("direction", Presence::Optional, &Line::direction),
            json::field("takes", Presence::Defaulted, &Line::takes), json::extra_members(&Line::extra));
    }
};

inline constexpr std::uint32_t recording_version = 1;

struct Recording {
    std::string type { "recording" };
    std::uint32_t version { recording_version };
    std::string id;
    std::vector<Line> lines;
    // The lowest number the next added line may get; 0 when none is kept.
    std::uint64_t next_line { 0 };
    DocumentExtra extra;

    friend bool operator==(Recording const&, Recording const&) = default;

    // A non-negative integer that fits 64 bits counts; any other value,
    // null included, reads as 0. Never fails.
    static json::Result<std::uint64_t> read_next_line(json::Value const& value);

    static constexpr std::string_view NAME = "Recording";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("type", Presence::Required, &Recording::type),
            json::field("version", Presence::Required, &Recording::version),
            json::field("id", Presence::Required, &Recording::id),
            json::field("lines", Presence::Defaulted, &Recording::lines),
            json::field("nextLine", Presence::Defaulted, &Recording::next_line, &Recording::read_next_line).omitted_when_default(),
            json::extra_members(&Recording::extra));
    }
};

}

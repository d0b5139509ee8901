#pragma once

// The recording document: a script of lines to read aloud and the takes
// recorded of each line, as kept in a recording folder's metadata.json.

#include "json/json.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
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
};

}

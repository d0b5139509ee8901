#pragma once

// One edit of a recording's script, and what an applied edit did. The wire
// decoder (wire/recording_op_decode.h) builds these; the agent tools build
// them in code. Absent optional fields stay absent (not empty texts).
//
// Each edit carries its wire form: the TAG that names it, its NAME in
// messages and its fields in declared order (json/record.h reads them);
// a position reads as "usize".

#include "json/decode.h"
#include "json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tarnwick {

struct AddLine {
    // 0 puts the line first; absent or past the end puts it last.
    std::optional<std::uint64_t> index;
    std::optional<std::string> title;
    std::string text;
    std::optional<std::string> direction;
    friend bool operator==(AddLine const&, AddLine const&) = default;

    static constexpr std::string_view TAG = "addLine";
    static constexpr std::string_view NAME = "AddLine";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("index", Presence::Optional, &AddLine::index, json::read_usize),
            json::field("title", Presence::Optional, &AddLine::title),
            json::field("text", Presence::Required, &AddLine::text),
            json::field("direction", Presence::Optional, &AddLine::direction));
    }
};

struct UpdateLine {
    std::string line_id;
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> direction;
    friend bool operator==(UpdateLine const&, UpdateLine const&) = default;

    static constexpr std::string_view TAG = "updateLine";
    static constexpr std::string_view NAME = "UpdateLine";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("lineId", Presence::Required, &UpdateLine::line_id),
            json::field("title", Presence::Optional, &UpdateLine::title),
            json::field("text", Presence::Optional, &UpdateLine::text),
            json::field("direction", Presence::Optional, &UpdateLine::direction));
    }
};

struct MoveLine {
    std::string line_id;
    std::uint64_t index { 0 };
    friend bool operator==(MoveLine const&, MoveLine const&) = default;

    static constexpr std::string_view TAG = "moveLine";
    static constexpr std::string_view NAME = "MoveLine";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("lineId", Presence::Required, &MoveLine::line_id),
            json::field("index", Presence::Required, &MoveLine::index, json::read_usize));
    }
};

struct RemoveLine {
    std::string line_id;
    friend bool operator==(RemoveLine const&, RemoveLine const&) = default;

    static constexpr std::string_view TAG = "removeLine";
    static constexpr std::string_view NAME = "RemoveLine";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("lineId", Presence::Required, &RemoveLine::line_id));
    }
};

struct KeepTake {
    std::string take_id;
    bool kept { false };
    friend bool operator==(KeepTake const&, KeepTake const&) = default;

    static constexpr std::string_view TAG = "keepTake";
    static constexpr std::string_view NAME = "KeepTake";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("takeId", Presence::Required, &KeepTake::take_id),
            json::field("kept", Presence::Required, &KeepTake::kept));
    }
};

using RecordingOp = std::variant<AddLine, UpdateLine, MoveLine, RemoveLine, KeepTake>;

class RecordingApplied {
public:
    struct Line {
        std::string id;
        friend bool operator==(Line const&, Line const&) = default;
    };
    struct Take {
        std::string id;
        friend bool operator==(Take const&, Take const&) = default;
    };
    struct Nothing {
        friend bool operator==(Nothing const&, Nothing const&) = default;
    };
    using Variant = std::variant<Line, Take, Nothing>;

    RecordingApplied(Line value)
        : m_value(std::move(value))
    {
    }
    RecordingApplied(Take value)
        : m_value(std::move(value))
    {
    }
    RecordingApplied(Nothing value)
        : m_value(value)
    {
    }

    static RecordingApplied line(std::string id) { return Line { std::move(id) }; }
    static RecordingApplied take(std::string id) { return Take { std::move(id) }; }
    static RecordingApplied nothing() { return Nothing {}; }

    Variant const& value() const { return m_value; }
    template<typename V>
    bool is() const { return std::holds_alternative<V>(m_value); }

    // "line", "take" or "nothing".
    char const* kind() const;
    // The added line's or take's id; empty for Nothing.
    std::string_view id() const;

    friend bool operator==(RecordingApplied const&, RecordingApplied const&) = default;

private:
    Variant m_value;
};

}

#pragma once

// The edits of a timeline's content: every change, from the window, the
// agent or a batch, is one TimelineOp applied to a timeline in memory.

#include "error/document_errors.h"
#include "json/json.h"
#include "timeline/timeline.h"
#include "util/expected.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick {

struct NewPart {
    std::string name;
    bool continues { false };
};

struct NewOption {
    std::string path;
    std::optional<std::string> label;
    std::optional<std::string> prompt;
    std::optional<std::string> model;
};

struct TimelineOp {
    struct AddScene {
        std::optional<std::uint64_t> index;
        std::optional<std::string> title;
        std::optional<std::string> script;
        std::optional<std::string> notes;
        std::optional<double> duration;
        std::vector<NewPart> parts;
    };
    struct UpdateScene {
        std::string scene_id;
        std::optional<std::string> title;
        std::optional<std::string> script;
        std::optional<std::string> notes;
        std::optional<double> duration;
    };
    struct MoveScene {
        std::string scene_id;
        std::uint64_t index { 0 };
    };
    struct RemoveScene {
        std::string scene_id;
    };
    struct AddPart {
        std::string scene_id;
        std::string name;
        std::optional<std::uint64_t> index;
        bool continues { false };
    };
    struct UpdatePart {
        std::string part_id;
        std::optional<std::string> name;
        std::optional<double> trim_start;
        std::optional<bool> continues;
    };
    struct MovePart {
        std::string part_id;
        std::uint64_t index { 0 };
    };
    struct RemovePart {
        std::string part_id;
    };
    struct AddOption {
        std::string part_id;
        NewOption option;
        bool select { false };
    };
    struct SelectOption {
        std::string part_id;
        std::string option_id;
    };
    struct StepOption {
        std::string part_id;
        std::int32_t delta { 0 };
    };
    struct RemoveOption {
        std::string part_id;
        std::string option_id;
    };

    using Kind = std::variant<AddScene, UpdateScene, MoveScene, RemoveScene, AddPart, UpdatePart, MovePart,
        RemovePart, AddOption, SelectOption, StepOption, RemoveOption>;

    Kind kind;
};

// What an edit did: the id of the scene, part or option it added (or, for
// the option kind, selected or stepped to), or nothing.
struct Applied {
    enum class Kind { Scene, Part, Option, Nothing };

    Kind kind { Kind::Nothing };
    std::string id;

    static Applied scene(std::string id) { return { Kind::Scene, std::move(id) }; }
    static Applied part(std::string id) { return { Kind::Part, std::move(id) }; }
    static Applied option(std::string id) { return { Kind::Option, std::move(id) }; }
    static Applied nothing() { return { Kind::Nothing, {} }; }

    friend bool operator==(Applied const&, Applied const&) = default;
};

// {"kind": "scene" | "part" | "option", "id": ...} or {"kind": "nothing"}.
[[nodiscard]] json::Value applied_to_json(Applied const& applied);

// Applies one edit in place. Every check comes before the first change, so
// on an error the timeline is exactly as it was. Durations must be finite
// and at least MIN_SCENE_SECONDS, and are stored rounded to the
// millisecond; a value so large that rounding it would overflow counts as
// not finite. The caller normalises the selections afterwards.
[[nodiscard]] Expected<Applied, TimelineEditError> apply_timeline_op(Timeline& timeline, TimelineOp op);

// `word` + "-" + one more than the highest number among `existing` ids of
// the form word-N (N: optional "+", then ASCII digits fitting 64 bits,
// leading zeros allowed), or 1 when none has that form. Stays at the 64-bit
// maximum instead of wrapping.
[[nodiscard]] std::string next_id(std::string_view word, std::span<std::string const> existing);

}

#pragma once

// The edits of a timeline's content: every change, from the window, the
// agent or a batch, is one TimelineOp applied to a timeline in memory.
//
// Each edit carries its wire form: the TAG that names it, its NAME in
// messages and its fields in declared order (json/record.h reads them);
// a position reads as "usize".

#include "error/document_errors.h"
#include "json/decode.h"
#include "json/json.h"
#include "json/record.h"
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

    static constexpr std::string_view NAME = "NewPart";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("name", Presence::Required, &NewPart::name),
            json::field("continues", Presence::Defaulted, &NewPart::continues));
    }
};

struct NewOption {
    std::string path;
    std::optional<std::string> label;
    std::optional<std::string> prompt;
    std::optional<std::string> model;

    static constexpr std::string_view NAME = "NewOption";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("path", Presence::Required, &NewOption::path),
            json::field("label", Presence::Optional, &NewOption::label),
            json::field("prompt", Presence::Optional, &NewOption::prompt),
            json::field("model", Presence::Optional, &NewOption::model));
    }
};

struct TimelineOp {
    // A field of the key of a described field of the scene is a value an
    // agent sets, as add_scene takes it.
    struct AddScene {
        std::optional<std::uint64_t> index;
        std::optional<std::string> title;
        std::optional<std::string> script;
        std::optional<std::string> notes;
        std::optional<double> duration;
        std::vector<NewPart> parts;

        static constexpr std::string_view TAG = "addScene";
        static constexpr std::string_view NAME = "AddScene";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("index", Presence::Optional, &AddScene::index, json::read_usize),
                json::field("title", Presence::Optional, &AddScene::title),
                json::field("script", Presence::Optional, &AddScene::script),
                json::field("notes", Presence::Optional, &AddScene::notes),
                json::field("duration", Presence::Optional, &AddScene::duration),
                json::field("parts", Presence::Defaulted, &AddScene::parts));
        }
    };
    // Each described field is a value an agent changes, as update_scene
    // tells it.
    struct UpdateScene {
        static constexpr std::string_view empty_clears_it = "Empty clears it.";

        std::string scene_id;
        std::optional<std::string> title;
        std::optional<std::string> script;
        std::optional<std::string> notes;
        std::optional<double> duration;

        static constexpr std::string_view TAG = "updateScene";
        static constexpr std::string_view NAME = "UpdateScene";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("sceneId", Presence::Required, &UpdateScene::scene_id),
                json::field("title", Presence::Optional, &UpdateScene::title).described(empty_clears_it),
                json::field("script", Presence::Optional, &UpdateScene::script).described(empty_clears_it),
                json::field("notes", Presence::Optional, &UpdateScene::notes).described(empty_clears_it),
                json::field("duration", Presence::Optional, &UpdateScene::duration)
                    .described("Seconds.")
                    .at_least(min_scene_seconds));
        }
    };
    struct MoveScene {
        std::string scene_id;
        std::uint64_t index { 0 };

        static constexpr std::string_view TAG = "moveScene";
        static constexpr std::string_view NAME = "MoveScene";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("sceneId", Presence::Required, &MoveScene::scene_id),
                json::field("index", Presence::Required, &MoveScene::index, json::read_usize));
        }
    };
    struct RemoveScene {
        std::string scene_id;

        static constexpr std::string_view TAG = "removeScene";
        static constexpr std::string_view NAME = "RemoveScene";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("sceneId", Presence::Required, &RemoveScene::scene_id));
        }
    };
    struct AddPart {
        std::string scene_id;
        std::string name;
        std::optional<std::uint64_t> index;
        bool continues { false };

        static constexpr std::string_view TAG = "addPart";
        static constexpr std::string_view NAME = "AddPart";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("sceneId", Presence::Required, &AddPart::scene_id),
                json::field("name", Presence::Required, &AddPart::name),
                json::field("index", Presence::Optional, &AddPart::index, json::read_usize),
                json::field("continues", Presence::Defaulted, &AddPart::continues));
        }
    };
    struct UpdatePart {
        std::string part_id;
        std::optional<std::string> name;
        std::optional<double> trim_start;
        std::optional<bool> continues;

        static constexpr std::string_view TAG = "updatePart";
        static constexpr std::string_view NAME = "UpdatePart";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &UpdatePart::part_id),
                json::field("name", Presence::Optional, &UpdatePart::name),
                json::field("trimStart", Presence::Optional, &UpdatePart::trim_start),
                json::field("continues", Presence::Optional, &UpdatePart::continues));
        }
    };
    struct MovePart {
        std::string part_id;
        std::uint64_t index { 0 };

        static constexpr std::string_view TAG = "movePart";
        static constexpr std::string_view NAME = "MovePart";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &MovePart::part_id),
                json::field("index", Presence::Required, &MovePart::index, json::read_usize));
        }
    };
    struct RemovePart {
        std::string part_id;

        static constexpr std::string_view TAG = "removePart";
        static constexpr std::string_view NAME = "RemovePart";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &RemovePart::part_id));
        }
    };
    struct AddOption {
        std::string part_id;
        NewOption option;
        bool select { false };

        static constexpr std::string_view TAG = "addOption";
        static constexpr std::string_view NAME = "AddOption";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &AddOption::part_id),
                json::field("option", Presence::Required, &AddOption::option),
                json::field("select", Presence::Defaulted, &AddOption::select));
        }
    };
    struct SelectOption {
        std::string part_id;
        std::string option_id;

        static constexpr std::string_view TAG = "selectOption";
        static constexpr std::string_view NAME = "SelectOption";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &SelectOption::part_id),
                json::field("optionId", Presence::Required, &SelectOption::option_id));
        }
    };
    struct StepOption {
        std::string part_id;
        std::int32_t delta { 0 };

        static constexpr std::string_view TAG = "stepOption";
        static constexpr std::string_view NAME = "StepOption";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &StepOption::part_id),
                json::field("delta", Presence::Required, &StepOption::delta));
        }
    };
    struct RemoveOption {
        std::string part_id;
        std::string option_id;

        static constexpr std::string_view TAG = "removeOption";
        static constexpr std::string_view NAME = "RemoveOption";
        static constexpr auto fields()
        {
            using json::Presence;
            return json::fields(json::field("partId", Presence::Required, &RemoveOption::part_id),
                json::field("optionId", Presence::Required, &RemoveOption::option_id));
        }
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
// and at least min_scene_seconds, and are stored rounded to the
// millisecond; a value so large that rounding it would overflow counts as
// not finite. The caller normalises the selections afterwards.
[[nodiscard]] Expected<Applied, TimelineEditError> apply_timeline_op(Timeline& timeline, TimelineOp op);

// `word` + "-" + one more than the highest number among `existing` ids of
// the form word-N (N: optional "+", then ASCII digits fitting 64 bits,
// leading zeros allowed), or 1 when none has that form. Stays at the 64-bit
// maximum instead of wrapping.
[[nodiscard]] std::string next_id(std::string_view word, std::span<std::string const> existing);

}

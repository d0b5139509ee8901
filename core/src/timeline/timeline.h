#pragma once

// The timeline document: scenes in playing order, each made of parts, each
// part offering media options of which one is selected. Every record keeps
// the keys of its JSON object that it does not know in `extra`, so a file
// written by a newer or other tool keeps them through a load and a save.
// Each record lists its own keys, the required ones first in the order
// their absence is reported (json/record.h reads them).

#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Unknown keys with their values as read, in the order the document
// writes them in.
using Extra = json::Extra;

inline constexpr std::uint32_t timeline_version = 4;

struct MediaOption {
    std::string id;
    std::string path;
    std::optional<std::string> label;
    std::optional<std::string> prompt;
    std::optional<std::string> model;
    Extra extra;

    friend bool operator==(MediaOption const&, MediaOption const&) = default;

    static constexpr std::string_view NAME = "MediaOption";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &MediaOption::id),
            json::field("path", Presence::Required, &MediaOption::path),
            json::field("label", Presence::Optional, &MediaOption::label),
            json::field("prompt", Presence::Optional, &MediaOption::prompt),
            json::field("model", Presence::Optional, &MediaOption::model), json::extra_members(&MediaOption::extra));
    }
};

struct Part {
    std::string id;
    std::string name;
    std::vector<MediaOption> options;
    std::optional<std::string> selected_option_id;
    // Seconds into the selected media where playing starts.
    std::optional<double> trim_start;
    // Keeps the previous scene's audio of the same part name playing.
    bool continues { false };
    Extra extra;

    friend bool operator==(Part const&, Part const&) = default;

    static constexpr std::string_view NAME = "Part";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Part::id),
            json::field("name", Presence::Required, &Part::name),
            json::field("options", Presence::Defaulted, &Part::options),
            json::field("selectedOptionId", Presence::Optional, &Part::selected_option_id),
            json::field("trimStart", Presence::Optional, &Part::trim_start),
            json::field("continues", Presence::Defaulted, &Part::continues), json::extra_members(&Part::extra));
    }
};

struct Scene {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> script;
    std::optional<std::string> notes;
    // Seconds; scenes carry no start of their own, they follow each other.
    double duration { 0 };
    std::vector<Part> parts;
    Extra extra;

    friend bool operator==(Scene const&, Scene const&) = default;

    static constexpr std::string_view NAME = "Scene";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Scene::id),
            json::field("duration", Presence::Required, &Scene::duration),
            json::field("title", Presence::Optional, &Scene::title),
            json::field("script", Presence::Optional, &Scene::script),
            json::field("notes", Presence::Optional, &Scene::notes),
            json::field("parts", Presence::Defaulted, &Scene::parts), json::extra_members(&Scene::extra));
    }
};

struct Timeline {
    std::string type { "timeline" };
    std::uint32_t version { timeline_version };
    std::string id;
    std::vector<Scene> scenes;
    Extra extra;

    friend bool operator==(Timeline const&, Timeline const&) = default;

    static constexpr std::string_view NAME = "Timeline";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("type", Presence::Required, &Timeline::type),
            json::field("version", Presence::Required, &Timeline::version),
            json::field("id", Presence::Required, &Timeline::id),
            json::field("scenes", Presence::Defaulted, &Timeline::scenes), json::extra_members(&Timeline::extra));
    }
};

}

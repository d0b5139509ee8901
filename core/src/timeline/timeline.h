#pragma once

// The timeline document: scenes in playing order, each made of parts, each
// part offering media options of which one is selected. Every record keeps
// the keys of its JSON object that it does not know in `extra`, so a file
// written by a newer or other tool keeps them through a load and a save.
// Each record lists its own keys, the required ones first in the order
// their absence is reported (json/record.h reads them, json/record_write.h
// writes them), with what each means to an agent.

#include "error/timeline_limits.h"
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
            json::field("label", Presence::Optional, &MediaOption::label)
                .described("A short name the user sees, e.g. \"Wide, dusk\"."),
            json::field("prompt", Presence::Optional, &MediaOption::prompt).described("The prompt it was generated from."),
            json::field("model", Presence::Optional, &MediaOption::model).described("The model or tool that made it."),
            json::extra_members(&MediaOption::extra));
    }
};

struct Part {
    std::string id;
    std::string name;
    std::vector<MediaOption> options;
    std::optional<std::string> selected_option_id;
    std::optional<double> trim_start;
    bool continues { false };
    Extra extra;

    friend bool operator==(Part const&, Part const&) = default;

    static constexpr std::string_view NAME = "Part";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Part::id),
            json::field("name", Presence::Required, &Part::name)
                .described("What the part is, shown to the user as its heading, e.g. \"Visuals\", \"Narration\", \"Characters\". Use the same name across scenes for the same kind of thing."),
            json::field("options", Presence::Defaulted, &Part::options)
                .described("Media options to add straight away; the first is selected."),
            json::field("selectedOptionId", Presence::Optional, &Part::selected_option_id),
            json::field("trimStart", Presence::Optional, &Part::trim_start)
                .described("Seconds into the selected media where the scene starts playing it."),
            json::field("continues", Presence::Defaulted, &Part::continues)
                .omitted_when_default()
                .described("Keep the audio of the previous scene's part with the same name playing instead of starting one. Give a continuing part no options. Default false."),
            json::extra_members(&Part::extra));
    }
};

struct Scene {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> script;
    std::optional<std::string> notes;
    // Scenes carry no start of their own, they follow each other.
    double duration { 0 };
    std::vector<Part> parts;
    Extra extra;

    friend bool operator==(Scene const&, Scene const&) = default;

    static constexpr std::string_view NAME = "Scene";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("id", Presence::Required, &Scene::id),
            json::field("duration", Presence::Required, &Scene::duration).described("Seconds. Default 4.")
                .at_least(min_scene_seconds)
                .written_after("notes")
                .saved_finite(),
            json::field("title", Presence::Optional, &Scene::title).described("A short title, e.g. \"Rome burns\"."),
            json::field("script", Presence::Optional, &Scene::script).described("The voiceover line said over it."),
            json::field("notes", Presence::Optional, &Scene::notes).described("What it shows or should feel like."),
            json::field("parts", Presence::Defaulted, &Scene::parts).described("Its parts, in the order the user sees them."),
            json::extra_members(&Scene::extra));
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
        return json::fields(json::field("type", Presence::Required, &Timeline::type).saved_as_new(),
            json::field("version", Presence::Required, &Timeline::version).saved_as_new(),
            json::field("id", Presence::Required, &Timeline::id),
            json::field("scenes", Presence::Defaulted, &Timeline::scenes), json::extra_members(&Timeline::extra));
    }
};

}

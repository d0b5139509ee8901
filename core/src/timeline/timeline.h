#pragma once

// The timeline document: scenes in playing order, each made of parts, each
// part offering media options of which one is selected. Every record keeps
// the keys of its JSON object that it does not know in `extra`, so a file
// written by a newer or other tool keeps them through a load and a save.

#include "json/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// Unknown keys with their values as read; std::map orders std::string keys
// by their bytes, which is the order the document writes them in.
using Extra = std::map<std::string, json::Value>;

inline constexpr std::uint32_t timeline_version = 4;

struct MediaOption {
    std::string id;
    std::string path;
    std::optional<std::string> label;
    std::optional<std::string> prompt;
    std::optional<std::string> model;
    Extra extra;

    friend bool operator==(MediaOption const&, MediaOption const&) = default;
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
};

struct Timeline {
    std::string type { "timeline" };
    std::uint32_t version { timeline_version };
    std::string id;
    std::vector<Scene> scenes;
    Extra extra;

    friend bool operator==(Timeline const&, Timeline const&) = default;
};

}

#pragma once

// The text form of a per-project side file: {"version": 1, "project": root
// text, "baselines": {path: text}}, two-space pretty, no final line feed.

#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// Project path to the text kept for it, in ascending byte order of the path.
using Baselines = std::map<std::string, std::string, std::less<>>;

struct Saved {
    std::uint32_t version { 1 };
    std::string project;
    Baselines baselines;

    // An object of texts; of a path given twice the later text counts.
    static json::Result<Baselines> read_baselines(json::Value const& value);

    static constexpr std::string_view NAME = "Saved";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("version", Presence::Required, &Saved::version),
            json::field("project", Presence::Defaulted, &Saved::project),
            json::field("baselines", Presence::Required, &Saved::baselines, &Saved::read_baselines));
    }
};

// None for anything that is not a side file: a repeated or missing
// "version" or "baselines", a value of the wrong type, a version outside
// the unsigned 32-bit range. Also reads the array form [version, project,
// baselines]. Unknown keys are skipped; of a path given twice the later
// text counts; a missing "project" reads as "".
[[nodiscard]] std::optional<Saved> parse_saved(std::string_view text);

[[nodiscard]] std::string write_saved_text(Saved const& saved);
// The same for the parts of a Saved, so that a map need not be copied in.
[[nodiscard]] std::string write_saved_text(std::uint32_t version, std::string_view project, Baselines const& baselines);

}

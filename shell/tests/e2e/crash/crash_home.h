#pragma once

// What the crash trials share: the folders of one run (configuration,
// project, the files imported from outside), the self-checking texts the
// writers write, and the checks made after each kill.

#include "json/json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell::crash {

// A page text that shows whether it is whole: its number and its length
// stand at its start and again at its end, around a body of that length.
[[nodiscard]] std::string page_text(std::uint64_t number, std::size_t body_size);
[[nodiscard]] bool is_whole_page(std::string_view text);

// The text a person wrote before any agent came.
inline constexpr std::string_view person_text = "# Notes\n\nThe person's own words, kept through every crash.\n";
// The one take the window's driver records, again and again.
[[nodiscard]] std::string take_audio();

struct Home {
    std::string root;
    std::string config;
    std::string project;
    // Files outside the project that imports copy in.
    std::string source;
    std::string picture;

    std::string reviews() const { return config + "/reviews"; }
};

struct Findings {
    // What is wrong, one line each.
    std::vector<std::string> faults;
    // Temporary files of killed writers still in the project or the
    // configuration folder (allowed until the next start).
    std::vector<std::string> leftovers;
    std::size_t files { 0 };
};

// Looks at every file of the project and of the configuration folder:
// each one whole (its own checks, or a JSON file that parses), the side
// files agreeing with what they describe, nothing hidden but leftovers.
[[nodiscard]] Findings check_home(Home const& home, std::string const& ffprobe);

// Every file under `folder` with its content, hidden ones included.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> snapshot(std::string const& folder);

}

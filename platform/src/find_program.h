#pragma once

// Finding an outside program (ffmpeg, the GitHub CLI) on this computer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A folder to search: the value of an environment variable joined with a
// sub-folder (parts separated by '\', as the Windows places are written).
// Skipped when the variable is not set or empty.
struct ProgramPlace {
    std::string variable;
    std::string sub_folder;
};

// The value of an environment variable; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string const&)>;

// How the folders of a search path are written.
enum class SearchPathStyle {
    // ':' between folders; an empty entry is skipped rather than taken as
    // the working folder, so a stray "::" cannot run a program from there.
    Posix,
    // ';' between folders, double quotes removed; empty entries skipped.
    Windows,
};

[[nodiscard]] std::vector<std::string> split_search_path(std::string_view text, SearchPathStyle style);

// Whether a search goes on past PATH to the package managers' places and
// the caller's.
enum class ProgramPlaces {
    Searched,
    Skipped,
};

// The program's path: the override variable's value when set and not empty
// (taken as it is, unchecked); else the first runnable file named after the
// program in the folders of PATH, then in the package managers' folders
// under LOCALAPPDATA, ProgramData and USERPROFILE, then in `extra_places`.
// Those places are Windows folders: a system without them
// (platform::searches_windows_program_places) stops after PATH. None when
// no folder has one.
[[nodiscard]] std::optional<std::string> find_program(std::string_view override_variable, std::string_view program,
    std::vector<ProgramPlace> const& extra_places = {});

// The same search over the given environment instead of this process's,
// with or without the places after PATH.
[[nodiscard]] std::optional<std::string> find_program_in(EnvironmentLookup const& environment,
    std::string_view override_variable, std::string_view program, std::vector<ProgramPlace> const& extra_places,
    ProgramPlaces places = ProgramPlaces::Searched);

}

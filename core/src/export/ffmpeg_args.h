#pragma once

// The argument list of the one ffmpeg run that renders a timeline into an
// MP4: inputs, the filter graph that scales, trims, delays, concatenates and
// mixes them, and the encoding settings. Pure: no file is read or started.

#include "timeline/timeline.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A played path as the timeline holds it -> the file's absolute path.
using CheckedFiles = std::map<std::string, std::string>;
// The video paths (as the timeline holds them) that carry a sound stream.
using VideosWithSound = std::set<std::string>;

// Linux refuses a single argument over 128 KiB; a filter graph longer than
// this goes to a script file instead of the command line.
inline constexpr std::size_t filter_graph_argument_limit = 64 * 1024;

struct FfmpegArgs {
    // Everything but the output path, which the caller appends last.
    std::vector<std::string> args;
    // When set, the args name the caller's script file with
    // "-filter_complex_script" and this graph must be written to it before
    // ffmpeg runs; otherwise the graph is inline after "-filter_complex".
    std::optional<std::string> filter_script;
};

// Builds the render's arguments. `script_path` is where the caller will
// write the graph if it is too long for one argument. Every path a visual
// segment or audio cut plays must be in `checked`; a missing one is passed
// as the timeline holds it.
[[nodiscard]] FfmpegArgs build_ffmpeg_args(std::span<Scene const> scenes, CheckedFiles const& checked,
    VideosWithSound const& with_sound, std::string_view script_path);

// Appends `options`, "-i" and `input`; answers the input's number and counts
// it.
std::uint32_t add_input(std::uint32_t& counter, std::vector<std::string>& args,
    std::vector<std::string> options, std::string input);

// The absolute path of a played file, as text (invalid UTF-8 replaced).
[[nodiscard]] std::string checked_file(CheckedFiles const& checked, std::string const& path);

// Seconds with exactly three decimals, a negative value (or NaN) as 0.000.
[[nodiscard]] std::string ffmpeg_seconds(double seconds);

// Whole milliseconds, halves away from zero, a negative value as 0.
[[nodiscard]] std::string ffmpeg_delay_ms(double seconds);

}

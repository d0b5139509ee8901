#pragma once

// Which shown videos carry sound, asked of ffmpeg itself, so a silent video
// is never given a sound filter that would fail the render.

#include "export/ffmpeg_args.h"

#include <set>
#include <string>

namespace tarnwick {

// Runs ffmpeg once per video path that `checked` holds, one after another,
// asking it to copy no time of the first audio stream. A video has sound
// when that run ends with code 0; a failure to start or any other ending
// counts as silent.
[[nodiscard]] VideosWithSound probe_audio_streams(std::string const& ffmpeg, CheckedFiles const& checked,
    std::set<std::string> const& shown_videos);

}

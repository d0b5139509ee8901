#include "export/audio_probe.h"

#include "process.h"

namespace tarnwick {

VideosWithSound probe_audio_streams(std::string const& ffmpeg, CheckedFiles const& checked,
    std::set<std::string> const& shown_videos)
{
    VideosWithSound with_sound;
    for (auto const& video : shown_videos) {
        auto file = checked.find(video);
        if (file == checked.end())
            continue;
        auto status = platform::run_silently(ffmpeg,
            { "-hide_banner", "-loglevel", "quiet", "-nostdin", "-i", file->second, "-map", "0:a:0", "-c", "copy", "-t",
                "0", "-f", "null", "-" });
        if (status.ok() && status.value().success())
            with_sound.insert(video);
    }
    return with_sound;
}

}

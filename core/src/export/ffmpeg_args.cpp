#include "export/ffmpeg_args.h"

#include "paths/paths.h"
#include "timeline/timeline_layout.h"
#include "util/utf8.h"

#include <cmath>
#include <cstdio>
#include <variant>

namespace tarnwick {

namespace {

constexpr std::string_view output_width = "1920";
constexpr std::string_view output_height = "1080";
constexpr std::string_view output_frame_rate = "30";

// printf is used because this code also builds with a libc++ that has no
// floating-point to_chars; %f can print a locale's decimal mark, so the
// digits are picked out and joined with '.' whatever the locale.
std::string fixed_digits(double value, int decimals)
{
    int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    if (size <= 0)
        return "0";
    std::string printed(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(printed.data(), printed.size(), "%.*f", decimals, value);
    printed.resize(static_cast<std::size_t>(size));
    if (decimals == 0)
        return printed;
    std::size_t whole = 0;
    while (whole < printed.size() && printed[whole] >= '0' && printed[whole] <= '9')
        ++whole;
    auto fraction = printed.substr(printed.size() - static_cast<std::size_t>(decimals));
    return printed.substr(0, whole) + "." + fraction;
}

std::string picture_chain()
{
    std::string chain;
    chain += "scale=";
    chain += output_width;
    chain += ":";
    chain += output_height;
    chain += ":force_original_aspect_ratio=decrease,pad=";
    chain += output_width;
    chain += ":";
    chain += output_height;
    chain += ":(ow-iw)/2:(oh-ih)/2:color=black,setsar=1,fps=";
    chain += output_frame_rate;
    chain += ",format=yuv420p";
    return chain;
}

class GraphBuilder {
public:
    void add_filter(std::string filter) { m_filters.push_back(std::move(filter)); }

    // The sound filter of one input, delayed to `start` and cut to
    // `duration`; its label joins the audio label text.
    void add_sound(std::uint32_t input, std::string const& duration, double start)
    {
        std::string label = "[a" + std::to_string(m_sound_count++) + "]";
        add_filter("[" + std::to_string(input) + ":a:0]aresample=48000,aformat=channel_layouts=stereo,atrim=duration="
            + duration + ",asetpts=PTS-STARTPTS,adelay=delays=" + ffmpeg_delay_ms(start) + ":all=1" + label);
        m_audio_labels += label;
    }

    void add_picture(std::uint32_t input, std::string const& chain, std::string const& duration)
    {
        std::string label = "[v" + std::to_string(m_picture_count++) + "]";
        add_filter("[" + std::to_string(input) + ":v]" + chain + ",trim=duration=" + duration + ",setpts=PTS-STARTPTS" + label);
        m_video_labels += label;
    }

    std::uint32_t sound_count() const { return m_sound_count; }
    std::uint32_t picture_count() const { return m_picture_count; }
    std::string const& audio_labels() const { return m_audio_labels; }
    std::string const& video_labels() const { return m_video_labels; }

    std::string graph() const
    {
        std::string joined;
        for (auto const& filter : m_filters) {
            if (!joined.empty())
                joined += ';';
            joined += filter;
        }
        return joined;
    }

private:
    std::vector<std::string> m_filters;
    std::string m_audio_labels;
    std::string m_video_labels;
    std::uint32_t m_sound_count { 0 };
    std::uint32_t m_picture_count { 0 };
};

bool is_gif(std::string_view path)
{
    return extension_lower(file_name_of(path)) == "gif";
}

}

std::string ffmpeg_seconds(double seconds)
{
    if (!(seconds > 0))
        seconds = 0;
    return fixed_digits(seconds, 3);
}

std::string ffmpeg_delay_ms(double seconds)
{
    double milliseconds = std::round(seconds * 1000);
    if (!(milliseconds > 0))
        return "0";
    return fixed_digits(milliseconds, 0);
}

std::uint32_t add_input(std::uint32_t& counter, std::vector<std::string>& args, std::vector<std::string> options, std::string input)
{
    for (auto& option : options)
        args.push_back(std::move(option));
    args.push_back("-i");
    args.push_back(std::move(input));
    return counter++;
}

std::string checked_file(CheckedFiles const& checked, std::string const& path)
{
    auto found = checked.find(path);
    if (found == checked.end())
        return utf8::lossy(path);
    return utf8::lossy(found->second);
}

FfmpegArgs build_ffmpeg_args(std::span<Scene const> scenes, CheckedFiles const& checked, VideosWithSound const& with_sound, std::string_view script_path)
{
    std::vector<std::string> args { "-hide_banner", "-loglevel", "error", "-nostats", "-progress", "pipe:1" };
    std::uint32_t counter = 0;
    GraphBuilder graph;
    auto const chain = picture_chain();
    auto const total = ffmpeg_seconds(timeline_total(scenes));

    for (auto const& segment : visual_segments(scenes)) {
        auto duration = ffmpeg_seconds(segment.duration);
        if (std::holds_alternative<Visual::Black>(segment.visual.kind)) {
            std::string source = "color=c=black:s=" + std::string(output_width) + "x" + std::string(output_height) + ":r=" + std::string(output_frame_rate) + ":d=" + duration;
            auto input = add_input(counter, args, { "-f", "lavfi" }, std::move(source));
            graph.add_picture(input, "format=yuv420p,setsar=1", duration);
            continue;
        }
        if (auto const* image = std::get_if<Visual::Image>(&segment.visual.kind)) {
            std::vector<std::string> options;
            auto file = checked_file(checked, image->path);
            if (is_gif(image->path))
                options = { "-stream_loop", "-1", "-t", duration };
            // ffmpeg's image reader takes a name holding '%' as a numbered
            // sequence ("shot%03d.png") and then finds no file; such a
            // picture is read as the one file it is.
            else if (file.find('%') != std::string::npos)
                options = { "-f", "image2", "-pattern_type", "none" };
            auto input = add_input(counter, args, std::move(options), std::move(file));
            graph.add_picture(input, chain + ",tpad=stop_mode=clone:stop_duration=" + duration, duration);
            continue;
        }
        auto const& video = std::get<Visual::Video>(segment.visual.kind);
        auto input = add_input(counter, args, { "-ss", ffmpeg_seconds(video.trim_start), "-t", duration }, checked_file(checked, video.path));
        if (with_sound.count(video.path))
            graph.add_sound(input, duration, segment.start);
        graph.add_picture(input, chain + ",tpad=stop_mode=clone:stop_duration=" + duration, duration);
    }
    graph.add_filter(graph.video_labels() + "concat=n=" + std::to_string(graph.picture_count()) + ":v=1:a=0[video]");

    for (auto const& cut : timeline_layout(scenes)) {
        if (cut.visual)
            continue;
        auto duration = ffmpeg_seconds(cut.duration);
        auto input = add_input(counter, args, { "-ss", ffmpeg_seconds(cut.trim_start), "-t", duration }, checked_file(checked, cut.path));
        graph.add_sound(input, duration, cut.start);
    }

    if (graph.sound_count() > 0) {
        graph.add_filter(graph.audio_labels() + "amix=inputs=" + std::to_string(graph.sound_count())
            + ":normalize=0:duration=longest,apad,atrim=duration=" + total + "[audio]");
    } else {
        auto input = add_input(counter, args, { "-f", "lavfi" }, "anullsrc=r=48000:cl=stereo");
        graph.add_filter("[" + std::to_string(input) + ":a]atrim=duration=" + total + "[audio]");
    }

    FfmpegArgs result;
    auto text = graph.graph();
    if (text.size() > filter_graph_argument_limit) {
        args.push_back("-filter_complex_script");
        args.push_back(std::string(script_path));
        result.filter_script = std::move(text);
    } else {
        args.push_back("-filter_complex");
        args.push_back(std::move(text));
    }
    for (std::string_view tail : { "-map", "[video]", "-map", "[audio]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-t" })
        args.emplace_back(tail);
    args.push_back(total);
    args.push_back("-y");
    result.args = std::move(args);
    return result;
}

}

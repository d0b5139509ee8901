#include "timeline/timeline_layout.h"

#include "paths/media_kind.h"
#include "paths/paths.h"
#include "util/ascii.h"
#include "util/white_space.h"

#include <algorithm>
#include <cmath>

namespace tarnwick {

namespace {

// The selected option of a part that plays its own media: not continuing,
// with a selection naming one of its options.
MediaOption const* played_option(Part const& part)
{
    if (part.continues || !part.selected_option_id)
        return nullptr;
    for (auto const& option : part.options) {
        if (option.id == *part.selected_option_id)
            return &option;
    }
    return nullptr;
}

double trim_of(Part const& part)
{
    return part.trim_start.value_or(0);
}

struct SceneVisual {
    Part const* part;
    MediaOption const* option;
    MediaKind kind;
};

std::optional<SceneVisual> scene_visual(Scene const& scene)
{
    for (auto const& part : scene.parts) {
        auto const* option = played_option(part);
        if (!option)
            continue;
        auto kind = media_kind_of(option->path);
        if (kind == MediaKind::Image || kind == MediaKind::Video)
            return SceneVisual { &part, option, kind };
    }
    return std::nullopt;
}

bool names_match(std::string_view a, std::string_view b)
{
    return equals_ignoring_ascii_case(trim_white_space(a), trim_white_space(b));
}

struct OpenAudio {
    std::string_view name;
    std::size_t cut;
};

}

double effective_length(Scene const& scene)
{
    if (std::isfinite(scene.duration) && scene.duration > 0)
        return scene.duration;
    return 0;
}

double timeline_total(std::span<Scene const> scenes)
{
    double total = 0;
    for (auto const& scene : scenes)
        total += effective_length(scene);
    return total;
}

std::vector<LayoutSegment> layout_segments(std::span<Scene const> scenes)
{
    std::vector<LayoutSegment> segments;
    std::vector<OpenAudio> open;
    double start = 0;
    for (auto const& scene : scenes) {
        double length = effective_length(scene);
        if (auto visual = scene_visual(scene))
            segments.push_back({ { visual->option->path, start, length, trim_of(*visual->part), true }, visual->part->id, {} });

        std::vector<OpenAudio> carried;
        for (auto const& part : scene.parts) {
            if (part.continues) {
                auto match = std::find_if(open.begin(), open.end(), [&](OpenAudio const& entry) { return names_match(entry.name, part.name); });
                if (match == open.end())
                    continue;
                segments[match->cut].cut.duration += length;
                segments[match->cut].carried_by.push_back(part.id);
                carried.push_back({ part.name, match->cut });
                open.erase(match);
                continue;
            }
            auto const* option = played_option(part);
            if (!option || media_kind_of(option->path) != MediaKind::Audio)
                continue;
            segments.push_back({ { option->path, start, length, trim_of(part), false }, part.id, {} });
            carried.push_back({ part.name, segments.size() - 1 });
        }
        open = std::move(carried);
        start += length;
    }
    return segments;
}

std::vector<Cut> timeline_layout(std::span<Scene const> scenes)
{
    std::vector<Cut> cuts;
    for (auto& segment : layout_segments(scenes))
        cuts.push_back(std::move(segment.cut));
    return cuts;
}

std::vector<VisualSegment> visual_segments(std::span<Scene const> scenes)
{
    std::vector<VisualSegment> segments;
    double start = 0;
    for (auto const& scene : scenes) {
        double length = effective_length(scene);
        if (length <= 0)
            continue;
        Visual visual { Visual::Black {} };
        if (auto shown = scene_visual(scene)) {
            if (shown->kind == MediaKind::Image)
                visual.kind = Visual::Image { shown->option->path };
            else
                visual.kind = Visual::Video { shown->option->path, trim_of(*shown->part) };
        }
        segments.push_back({ std::move(visual), start, length });
        start += length;
    }
    return segments;
}

std::vector<std::string> shown_videos(std::span<Scene const> scenes)
{
    std::vector<std::string> paths;
    for (auto const& segment : visual_segments(scenes)) {
        if (auto const* video = std::get_if<Visual::Video>(&segment.visual.kind))
            paths.push_back(video->path);
    }
    return paths;
}

std::optional<double> scene_start_time(std::span<Scene const> scenes, std::string_view scene_id)
{
    double start = 0;
    for (auto const& scene : scenes) {
        if (scene.id == scene_id)
            return start;
        start += effective_length(scene);
    }
    return std::nullopt;
}

}

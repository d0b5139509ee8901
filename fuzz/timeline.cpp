// Feeds arbitrary timeline documents, and edits picked by the bytes after a
// NUL, through loading, editing and saving: whatever loads and is edited
// must save to a text that loads again to the same timeline. Every way of
// reading a document must answer what the generic reading answers, and the
// saved text must be what the generic writer writes for it, and what a
// save keeps of it what reading that text gives.

#include "export/ffmpeg_args.h"
#include "json/json.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_layout.h"
#include "timeline/timeline_load.h"
#include "timeline/timeline_op.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace {

using tarnwick::TimelineOp;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

double const sample_seconds[] = { 0.2496, 0.25, 1.23456, 4, -1, 0, 1e300, 1e306, std::numeric_limits<double>::max(),
    std::numeric_limits<double>::infinity(), std::nan(""), 0.0004 };

std::string scene_id(tarnwick::Timeline const& timeline, std::uint8_t pick)
{
    if (timeline.scenes.empty())
        return "none";
    return timeline.scenes[pick % timeline.scenes.size()].id;
}

tarnwick::Part const* part_at(tarnwick::Timeline const& timeline, std::uint8_t pick)
{
    std::size_t count = 0;
    for (auto const& scene : timeline.scenes)
        count += scene.parts.size();
    if (count == 0)
        return nullptr;
    std::size_t wanted = pick % count;
    for (auto const& scene : timeline.scenes) {
        if (wanted < scene.parts.size())
            return &scene.parts[wanted];
        wanted -= scene.parts.size();
    }
    return nullptr;
}

TimelineOp op_for(tarnwick::Timeline const& timeline, std::uint8_t kind, std::uint8_t pick)
{
    double seconds = sample_seconds[pick % std::size(sample_seconds)];
    auto const* part = part_at(timeline, pick);
    std::string part_id = part ? part->id : "none";
    std::string option_id = part && !part->options.empty() ? part->options[pick % part->options.size()].id : "none";
    switch (kind % 12) {
    case 0:
        return { TimelineOp::AddScene { pick % 4, " t ", {}, {}, seconds, { { "Music", (pick & 1) != 0 } } } };
    case 1:
        return { TimelineOp::UpdateScene { scene_id(timeline, pick), " ", {}, "n", seconds } };
    case 2:
        return { TimelineOp::MoveScene { scene_id(timeline, pick), pick % 5u } };
    case 3:
        return { TimelineOp::RemoveScene { scene_id(timeline, pick) } };
    case 4:
        return { TimelineOp::AddPart { scene_id(timeline, pick), "music", pick % 3, (pick & 2) != 0 } };
    case 5:
        return { TimelineOp::UpdatePart { part_id, {}, seconds, (pick & 1) != 0 } };
    case 6:
        return { TimelineOp::MovePart { part_id, pick % 4u } };
    case 7:
        return { TimelineOp::RemovePart { part_id } };
    case 8:
        return { TimelineOp::AddOption { part_id, { pick & 1 ? "a.mp3" : "b.png" }, (pick & 2) != 0 } };
    case 9:
        return { TimelineOp::SelectOption { part_id, option_id } };
    case 10:
        return { TimelineOp::StepOption { part_id, static_cast<std::int8_t>(pick) } };
    default:
        return { TimelineOp::RemoveOption { part_id, option_id } };
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<char const*>(data), size);
    auto split = input.find('\0');
    auto document = input.substr(0, split);
    std::string_view edits = split == std::string_view::npos ? std::string_view {} : input.substr(split + 1);

    auto answer = [](auto const& loaded) {
        return loaded.ok() ? tarnwick::write_timeline_json(loaded.value()) : "error: " + loaded.error().message();
    };
    auto generic = answer(tarnwick::parse_timeline_generic(document));
    auto loaded = tarnwick::parse_timeline(document);
    require(answer(loaded) == generic);
    if (auto parsed = tarnwick::json::parse(document); parsed.ok())
        require(answer(tarnwick::parse_timeline(document, std::move(parsed.value()))) == generic);
    if (!loaded.ok())
        return 0;
    auto timeline = std::move(loaded.value());
    for (std::size_t i = 0; i + 1 < edits.size() && i < 32; i += 2) {
        auto op = op_for(timeline, static_cast<std::uint8_t>(edits[i]), static_cast<std::uint8_t>(edits[i + 1]));
        auto before = timeline;
        auto applied = tarnwick::apply_timeline_op(timeline, std::move(op));
        if (!applied.ok())
            require(tarnwick::write_timeline_json(timeline) == tarnwick::write_timeline_json(before));
        tarnwick::normalize_timeline(timeline);
    }

    auto text = tarnwick::write_timeline_json(timeline);
    auto reread = tarnwick::json::parse(text);
    require(reread.ok() && tarnwick::json::write(reread.value(), tarnwick::json::Style::Pretty) + "\n" == text);
    auto again = tarnwick::parse_timeline(text);
    require(again.ok());
    require(tarnwick::write_timeline_json(again.value()) == text);
    // What a save keeps in memory instead of reading its file back.
    auto kept = timeline;
    if (tarnwick::make_read_back_form(kept))
        require(kept == again.value() && tarnwick::write_timeline_json(kept) == text);

    auto const& scenes = timeline.scenes;
    auto cuts = tarnwick::timeline_layout(scenes);
    tarnwick::CheckedFiles checked;
    for (auto const& cut : cuts) {
        require(cut.duration >= 0);
        checked[cut.path] = "/p/" + cut.path;
    }
    auto built = tarnwick::build_ffmpeg_args(scenes, checked, {}, "/tmp/graph.txt");
    require(!built.args.empty() && built.args.back() == "-y");
    // The value form is the saved text in the generic order, where every
    // length is finite (the text writes others as 0.0, the value as null).
    bool finite = true;
    for (auto const& scene : scenes) {
        finite = finite && std::isfinite(scene.duration);
        for (auto const& part : scene.parts)
            finite = finite && (!part.trim_start || std::isfinite(*part.trim_start));
    }
    auto value = tarnwick::timeline_to_json(timeline);
    if (finite)
        require(value == reread.value().canonical());
    return 0;
}

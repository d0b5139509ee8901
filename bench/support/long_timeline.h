#pragma once

// A long timeline of made-up scenes for the benchmarks: each scene has a
// title, a script and the same number of parts, each part the same number
// of options (a label and a prompt each), the first one selected.

#include "timeline/timeline.h"

#include <string>
#include <utility>

namespace tarnwick::bench {

struct TimelineShape {
    int scenes { 0 };
    int parts { 0 };
    int options { 0 };
    double seconds { 4.5 };
};

inline Timeline long_timeline(TimelineShape shape)
{
    static char const* const names[] = { "Picture", "Voice", "Music", "Overlay" };
    Timeline timeline;
    timeline.id = "timeline-bench";
    int part_number = 0;
    int option_number = 0;
    for (int s = 1; s <= shape.scenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(s);
        scene.title = "Scene " + std::to_string(s);
        scene.script = "The narrator says something about scene " + std::to_string(s) + ".";
        scene.duration = shape.seconds;
        for (int p = 0; p < shape.parts; ++p) {
            Part part;
            part.id = "part-" + std::to_string(++part_number);
            part.name = names[p % 4];
            for (int o = 0; o < shape.options; ++o) {
                MediaOption option;
                option.id = "option-" + std::to_string(++option_number);
                option.path = "media/" + part.id + "/take-" + std::to_string(o) + ".png";
                option.label = "Take " + std::to_string(o);
                option.prompt = "a prompt describing option " + std::to_string(o);
                part.options.push_back(std::move(option));
            }
            part.selected_option_id = part.options.front().id;
            scene.parts.push_back(std::move(part));
        }
        timeline.scenes.push_back(std::move(scene));
    }
    return timeline;
}

}

#include "tools/timeline_answers.h"

#include "json/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarnwick::mcp {
namespace {

struct Shape {
    std::string_view name;
    int scenes;
    int parts;
    int options;
    // The length of each text an agent gives: titles, scripts, notes,
    // labels, prompts and models.
    std::size_t words;
};

Timeline timeline_of(Shape const& shape)
{
    std::string const words(shape.words, 'w');
    Timeline timeline;
    timeline.id = "timeline-1";
    int next = 0;
    for (int s = 0; s < shape.scenes; ++s) {
        Scene scene;
        scene.id = "scene-" + std::to_string(++next);
        scene.title = scene.script = scene.notes = words;
        scene.duration = 4.5;
        for (int p = 0; p < shape.parts; ++p) {
            Part part;
            part.id = "part-" + std::to_string(++next);
            part.name = "Visuals";
            part.trim_start = 1.5;
            for (int o = 0; o < shape.options; ++o) {
                MediaOption option;
                option.id = "option-" + std::to_string(++next);
                option.path = "media/" + option.id + ".png";
                option.label = option.prompt = option.model = words;
                part.options.push_back(std::move(option));
            }
            part.selected_option_id = part.options.empty() ? std::nullopt : std::optional(part.options.front().id);
            scene.parts.push_back(std::move(part));
        }
        timeline.scenes.push_back(std::move(scene));
    }
    return timeline;
}

// The guess is the room the answer is written into: under the answer, the
// text is doubled and copied whole; far over it, memory is taken for
// nothing.
TEST(TimelineAnswerLength, TheGuessIsALittleOverTheAnswer)
{
    constexpr Shape shapes[] = {
        { "an empty timeline", 0, 0, 0, 0 },
        { "scenes without parts", 50, 0, 0, 12 },
        { "short texts", 100, 3, 2, 12 },
        { "long prompts and models", 40, 2, 3, 600 },
        { "many bare options", 20, 4, 10, 0 },
    };
    constexpr std::string_view folder = "Episode 1/Timeline";
    for (auto const& shape : shapes) {
        auto const timeline = timeline_of(shape);
        auto const result = json::parse(timeline_result_text(folder, timeline)).value();
        auto const answer = json::write(*result.find("structuredContent"), json::Style::Pretty).size();
        auto const guess = timeline_answer_guess(folder, timeline);
        EXPECT_GE(guess, answer) << shape.name;
        EXPECT_LE(guess, answer + answer / 2 + 256) << shape.name;
    }
}

}
}

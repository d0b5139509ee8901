/*
 * Checks how scenes are laid out in time: which file plays when, for how long and from what trim.
 * Scenes follow one another, so a start is the sum of the lengths before it. The helpers build
 * scenes and expected cuts in short form for the tables, which test the cuts first and then the
 * picture track, the scene starts and the total.
 */
#include "timeline/timeline_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarnwick {
namespace {

// A part playing one selected file.
Part playing(std::string name, std::string path, std::optional<double> trim = {})
{
    Part part;
    // The path is part of the id, so parts that share a name still differ. Built before both
    // strings are moved away.
    part.id = "p-" + name + "-" + path;
    part.name = std::move(name);
    part.options = { MediaOption { "o", std::move(path) } };
    part.selected_option_id = "o";
    part.trim_start = trim;
    return part;
}

Part continuing(std::string name)
{
    Part part;
    part.id = "c-" + name;
    part.name = std::move(name);
    part.continues = true;
    return part;
}

Scene scene(std::string id, double duration, std::vector<Part> parts = {})
{
    return Scene { std::move(id), {}, {}, {}, duration, std::move(parts), {} };
}

// Differs from audio only in the last field, which tells picture from sound.
Cut visual(std::string path, double start, double duration, double trim = 0) { return Cut { std::move(path), start, duration, trim, true }; }
Cut audio(std::string path, double start, double duration, double trim = 0) { return Cut { std::move(path), start, duration, trim, false }; }

double const inf = std::numeric_limits<double>::infinity();

TEST(TimelineLayout, Cuts)
{
    // Selects an id that is not among its options, so it has nothing to play.
    Part stale = playing("Visuals", "a.png");
    stale.selected_option_id = "nothing";
    Part no_options = continuing("Visuals");
    no_options.continues = false;
    no_options.selected_option_id = "o";
    // Has a valid option of its own, to show that `continues` takes precedence over it.
    Part continuing_video = continuing("Music");
    continuing_video.options = { MediaOption { "o", "clip.mp4" } };
    continuing_video.selected_option_id = "o";

    struct Case {
        char const* name;
        std::vector<Scene> scenes;
        std::vector<Cut> expected;
    };
    // Order counts: cuts come scene by scene, the picture before the sound. A chain is one cut
    // that grows with each scene continuing it, so lengths 2, 3 and 4 give 9 s. A scene without
    // the name breaks the chain, but one of zero length that continues it does not: 2 + 0 + 3
    // gives 5 s, and its own picture gets a cut of length 0 at 2. NaN, infinite and negative
    // lengths count as zero, so the scene after them still starts at 0.
    Case const cases[] = {
        { "empty", {}, {} },
        { "picture then audio whatever the part order",
            { scene("s", 2, { playing("Voice", "v.wav", 0.5), playing("Visuals", "a.png") }) },
            { visual("a.png", 0, 2), audio("v.wav", 0, 2, 0.5) } },
        { "only the first picture shows", { scene("s", 2, { playing("A", "a.png"), playing("B", "b.jpg") }) }, { visual("a.png", 0, 2) } },
        { "a chain of continuations is one cut, names trimmed and ASCII case folded",
            { scene("a", 2, { playing("Music", "m.mp3") }), scene("b", 3, { continuing(" music ") }), scene("c", 4, { continuing("MUSIC") }) },
            { audio("m.mp3", 0, 9) } },
        { "a continuation reaches back one scene only",
            { scene("a", 2, { playing("Music", "m.mp3") }), scene("b", 3), scene("c", 4, { continuing("Music") }) }, { audio("m.mp3", 0, 2) } },
        { "continuing in the first scene plays nothing", { scene("a", 2, { continuing("Music") }) }, {} },
        { "a different name does not match", { scene("a", 2, { playing("Music", "m.mp3") }), scene("b", 3, { continuing("Musik") }) }, { audio("m.mp3", 0, 2) } },
        { "only ASCII letters fold", { scene("a", 2, { playing("\xc3\x89t\xc3\xa9", "m.mp3") }), scene("b", 3, { continuing("\xc3\xa9t\xc3\xa9") }) }, { audio("m.mp3", 0, 2) } },
        { "each entry is continued once",
            { scene("a", 2, { playing("Music", "m.mp3") }), scene("b", 3, { continuing("Music"), continuing("Music") }) }, { audio("m.mp3", 0, 5) } },
        { "zero-length scenes still give cuts and keep the chain open",
            { scene("a", 2, { playing("Music", "m.mp3") }), scene("z", 0, { continuing("Music"), playing("Visuals", "z.png") }), scene("b", 3, { continuing("Music") }) },
            { audio("m.mp3", 0, 5), visual("z.png", 2, 0) } },
        { "non-finite and negative durations take no time",
            { scene("n", std::nan(""), { playing("V", "n.png"), playing("A", "n.wav") }), scene("i", inf), scene("m", -inf), scene("neg", -2), scene("ok", 1, { playing("V", "ok.png") }) },
            { visual("n.png", 0, 0), audio("n.wav", 0, 0), visual("ok.png", 0, 1) } },
        { "stale selection and no options are passed over", { scene("s", 2, { stale, no_options, playing("V", "b.png") }) }, { visual("b.png", 0, 2) } },
        { "a continuing part never plays its own option", { scene("s", 2, { continuing_video }) }, {} },
        { "video with trim; text and other files play nothing",
            { scene("s", 2, { playing("Notes", "n.md"), playing("Raw", "x.bin"), playing("V", "dir.png/clip.MP4", 1.25) }) }, { visual("dir.png/clip.MP4", 0, 2, 1.25) } },
    };
    for (auto const& c : cases)
        EXPECT_EQ(timeline_layout(c.scenes), c.expected) << c.name;
}

// The lengths are 2, 0, 3, 4 and 1. The empty scene gives no segment and scene b, with only a
// voice, becomes black, so the segments run without a gap: 0 to 2, 2 to 5, 5 to 9, 9 to 10.
TEST(TimelineLayout, VisualSegmentsAndStarts)
{
    std::vector<Scene> scenes {
        scene("a", 2, { playing("V", "a.gif") }),
        scene("gap", 0, { playing("V", "skip.png") }),
        scene("b", 3, { playing("Voice", "v.wav") }),
        scene("c", 4, { playing("V", "c.webm", 0.5) }),
        scene("d", 1, { playing("V", "c.webm") }),
    };
    std::vector<VisualSegment> expected {
        { Visual { Visual::Image { "a.gif" } }, 0, 2 },
        { Visual { Visual::Black {} }, 2, 3 },
        { Visual { Visual::Video { "c.webm", 0.5 } }, 5, 4 },
        { Visual { Visual::Video { "c.webm", 0 } }, 9, 1 },
    };
    EXPECT_EQ(visual_segments(scenes), expected);
    // A video is listed once for each showing, not once per file.
    EXPECT_EQ(shown_videos(scenes), (std::vector<std::string> { "c.webm", "c.webm" }));
    EXPECT_EQ(timeline_total(scenes), 10.0);

    struct Case {
        char const* id;
        std::optional<double> expected;
    };
    // gap takes no time, so b starts at 2 as well; gap has a start although it gives no segment.
    // Ids are matched by exact case.
    Case const cases[] = { { "a", 0.0 }, { "gap", 2.0 }, { "b", 2.0 }, { "c", 5.0 }, { "d", 9.0 }, { "unknown", std::nullopt }, { "A", std::nullopt } };
    for (auto const& c : cases)
        EXPECT_EQ(scene_start_time(scenes, c.id), c.expected) << c.id;
    EXPECT_EQ(scene_start_time({}, "a"), std::nullopt);
    EXPECT_TRUE(visual_segments({}).empty());
}

}
}

#pragma once

// Turns a timeline's scenes into time for playing and export: where each
// scene starts, what each scene shows, and which audio plays from when to
// when, continued parts included. Pure and infallible; nothing is changed.

#include "timeline/timeline.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick {

// One stretch of one media file in the finished film.
struct Cut {
    std::string path;
    double start { 0 };
    double duration { 0 };
    double trim_start { 0 };
    bool visual { false };

    friend bool operator==(Cut const&, Cut const&) = default;
};

struct Visual {
    struct Black {
        friend bool operator==(Black const&, Black const&) = default;
    };
    struct Image {
        std::string path;
        friend bool operator==(Image const&, Image const&) = default;
    };
    struct Video {
        std::string path;
        double trim_start { 0 };
        friend bool operator==(Video const&, Video const&) = default;
    };
    using Kind = std::variant<Black, Image, Video>;

    Kind kind;
    friend bool operator==(Visual const&, Visual const&) = default;
};

struct VisualSegment {
    Visual visual;
    double start { 0 };
    double duration { 0 };

    friend bool operator==(VisualSegment const&, VisualSegment const&) = default;
};

// The time a scene takes: its duration when finite and above 0, else 0.
[[nodiscard]] double effective_length(Scene const& scene);

// The sum of the effective lengths of all scenes.
[[nodiscard]] double timeline_total(std::span<Scene const> scenes);

// Every scene's picture or video and every played audio file, scene by
// scene: a scene's visual cut first, then its new audio cuts in part order.
// A continuing part lengthens the cut of the previous scene's part of the
// same name (names compared trimmed, ASCII letters without case).
[[nodiscard]] std::vector<Cut> timeline_layout(std::span<Scene const> scenes);

// The same cuts with the part each comes from: the part whose option it
// plays, and for an audio cut the continuing parts that lengthened it, in
// scene order.
struct LayoutSegment {
    Cut cut;
    std::string part_id;
    std::vector<std::string> carried_by;
    friend bool operator==(LayoutSegment const&, LayoutSegment const&) = default;
};
[[nodiscard]] std::vector<LayoutSegment> layout_segments(std::span<Scene const> scenes);

// What the screen shows, one segment per scene that takes time.
[[nodiscard]] std::vector<VisualSegment> visual_segments(std::span<Scene const> scenes);

// The paths of the video segments in order, repeats kept.
[[nodiscard]] std::vector<std::string> shown_videos(std::span<Scene const> scenes);

// The start of the first scene with exactly this id, or none.
[[nodiscard]] std::optional<double> scene_start_time(std::span<Scene const> scenes, std::string_view scene_id);

}

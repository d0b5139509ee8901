#pragma once

// The in-memory undo and redo stacks of one timeline, and the answer that
// reports how deep they are.

#include "json/json.h"
#include "timeline/timeline.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

inline constexpr std::size_t max_undo_steps = 100;

// One remembered timeline. Its scenes are shared and never changed, so two
// steps side by side hold one copy of every scene the edit between them
// left alone: a hundred steps of a long timeline cost little more than one.
struct TimelineStep {
    std::string type;
    std::uint32_t version { timeline_version };
    std::string id;
    Extra extra;
    std::vector<std::shared_ptr<Scene const>> scenes;
};

struct EditHistory {
    // The timeline before each remembered change, oldest first.
    std::vector<TimelineStep> undo;
    // The timelines undo took back, most recently taken back last.
    std::vector<TimelineStep> redo;
};

// `timeline` as a step, sharing each scene that equals the scene of the
// same id in `neighbour` (when given); the rest are copied or moved in.
[[nodiscard]] TimelineStep make_step(Timeline const& timeline, TimelineStep const* neighbour);
[[nodiscard]] TimelineStep make_step(Timeline&& timeline, TimelineStep const* neighbour);

// The newest undo step, or nullptr: what a step taken now shares with.
[[nodiscard]] TimelineStep const* newest_step(EditHistory const* history);

// The timeline a step holds, a copy of its own.
[[nodiscard]] Timeline timeline_of(TimelineStep const& step);

struct HistoryDepth {
    std::uint64_t undo { 0 };
    std::uint64_t redo { 0 };

    friend bool operator==(HistoryDepth const&, HistoryDepth const&) = default;
};

// Removes and gives back the oldest step; the list must not be empty.
[[nodiscard]] TimelineStep drop_oldest_step(std::vector<TimelineStep>& undo);

// Remembers `before` as the newest undo step, keeps at most max_undo_steps
// and forgets every redo step: a new change starts a new branch.
void remember_step(EditHistory& history, TimelineStep before);

// {"undo": n, "redo": m}
[[nodiscard]] json::Value history_counts_json(std::uint64_t undo, std::uint64_t redo);

// True when both lists hold the same scenes field by field; durations and
// trims compare as numbers (a NaN equals nothing, 0 equals -0).
[[nodiscard]] bool scenes_equal(std::vector<Scene> const& a, std::vector<Scene> const& b);

// True when an edit changed anything worth an undo step.
[[nodiscard]] bool timeline_changed(TimelineStep const& before, Timeline const& after);

}

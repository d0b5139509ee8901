#pragma once

// The in-memory undo and redo stacks of one timeline, and the answer that
// reports how deep they are.

#include "json/json.h"
#include "timeline/timeline.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Each step is a whole timeline, so this bounds the memory of one history.
inline constexpr std::size_t MAX_UNDO_STEPS = 100;

struct EditHistory {
    // The timeline before each remembered change, oldest first.
    std::vector<Timeline> undo;
    // The timelines undo took back, most recently taken back last.
    std::vector<Timeline> redo;
};

struct HistoryDepth {
    std::uint64_t undo { 0 };
    std::uint64_t redo { 0 };

    friend bool operator==(HistoryDepth const&, HistoryDepth const&) = default;
};

// Removes and gives back the oldest step; the list must not be empty.
[[nodiscard]] Timeline drop_oldest_step(std::vector<Timeline>& undo);

// Remembers `before` as the newest undo step, keeps at most MAX_UNDO_STEPS
// and forgets every redo step: a new change starts a new branch.
void remember_step(EditHistory& history, Timeline before);

// {"undo": n, "redo": m}
[[nodiscard]] json::Value history_counts_json(std::uint64_t undo, std::uint64_t redo);

// True when both lists hold the same scenes field by field; durations and
// trims compare as numbers (a NaN equals nothing, 0 equals -0).
[[nodiscard]] bool scenes_equal(std::vector<Scene> const& a, std::vector<Scene> const& b);

// True when an edit changed anything worth an undo step.
[[nodiscard]] bool timeline_changed(Timeline const& before, Timeline const& after);

}

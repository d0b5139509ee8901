#pragma once

// Changing a timeline with an undo step, and walking its history. Each call
// holds the project's histories mutex from resolving the path to its last
// write, so the load-change-save of one never interleaves with another.

#include "error/core_error.h"
#include "history/edit_history.h"
#include "project/project.h"
#include "timeline/timeline.h"
#include "timeline/timeline_op.h"

#include <string_view>
#include <utility>

namespace tarnwick {

struct TimelineEdit {
    Timeline timeline;
    Applied applied;
};

enum class HistoryDirection {
    Undo,
    Redo,
};

// Loads, applies `op`, normalises and saves (also when nothing changed).
// A change is remembered as one undo step and empties the redo list; an
// edit that changed nothing leaves the history alone. Fails with the
// errors of timeline_folder and load_timeline, TimelineEditFailed for a
// refused operation (nothing written) or Io for a failed save; the history
// is unchanged by every failure.
[[nodiscard]] Result<TimelineEdit> edit_timeline(ProjectState& state, std::string_view request_path, TimelineOp op);
[[nodiscard]] inline Result<TimelineEdit> edit_timeline(Project const& project, std::string_view request_path, TimelineOp op)
{
    return edit_timeline(project.state(), request_path, std::move(op));
}

// Writes back the newest step of the undo (or redo) list and puts the
// timeline the file held onto the other list; gives the restored timeline.
// Fails with NothingToUndo / NothingToRedo when there is no step, with the
// load errors (both lists untouched), and with Io when the save fails: the
// file then keeps what it held and the step stays where it was.
[[nodiscard]] Result<Timeline> step_history(ProjectState& state, std::string_view request_path,
    HistoryDirection direction);
[[nodiscard]] inline Result<Timeline> step_history(Project const& project, std::string_view request_path,
    HistoryDirection direction)
{
    return step_history(project.state(), request_path, direction);
}

// The step counts of a timeline; 0 and 0 (and no entry made) for one never
// edited. Fails with the error of timeline_folder.
[[nodiscard]] Result<HistoryDepth> history_depth(ProjectState& state, std::string_view request_path);
[[nodiscard]] inline Result<HistoryDepth> history_depth(Project const& project, std::string_view request_path)
{
    return history_depth(project.state(), request_path);
}

// The key's history in a state whose histories mutex the caller holds,
// made empty when absent.
[[nodiscard]] EditHistory& history_of_locked(ProjectState& state, std::string const& key);
// The same without making one: nullptr when the key has none.
[[nodiscard]] EditHistory const* history_if_any_locked(ProjectState const& state, std::string const& key);

}

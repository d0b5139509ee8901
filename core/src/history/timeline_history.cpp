#include "history/timeline_history.h"

#include "history/timeline_file.h"
#include "timeline/timeline_load.h"

#include <memory>
#include <mutex>
#include <utility>

namespace tarnwick {

EditHistory const* history_if_any_locked(ProjectState const& state, std::string const& key)
{
    auto found = state.histories.find(key);
    return found == state.histories.end() ? nullptr : found->second.get();
}

EditHistory& history_of_locked(ProjectState& state, std::string const& key)
{
    auto& slot = state.histories[key];
    if (!slot)
        slot = std::make_shared<EditHistory>();
    return *slot;
}

Result<TimelineEdit> edit_timeline(ProjectState& state, std::string_view request_path, TimelineOp op)
{
    std::lock_guard lock(state.histories_mutex);
    auto opened = open_timeline_to_change(state, request_path);
    if (!opened.ok())
        return opened.error();
    auto const& key = opened.value().key;
    auto& timeline = opened.value().timeline;
    // Taken before the edit; shares every scene the previous step holds
    // unchanged, so only those that differ are copied.
    auto before = make_step(timeline, newest_step(history_if_any_locked(state, key)));
    auto applied = apply_timeline_op(timeline, std::move(op));
    if (!applied.ok()) {
        // A refused edit leaves the timeline exactly as it was read.
        keep_unchanged(state, std::move(opened).value());
        return CoreError::timeline_edit_failed(applied.error());
    }
    normalize_timeline(timeline);
    auto saved = save_timeline(state, key, timeline);
    if (!saved.ok())
        return saved.error();
    if (timeline_changed(before, timeline))
        remember_step(history_of_locked(state, key), std::move(before));
    return TimelineEdit { std::move(timeline), std::move(applied).value() };
}

Result<Timeline> step_history(ProjectState& state, std::string_view request_path, HistoryDirection direction)
{
    std::lock_guard lock(state.histories_mutex);
    auto opened = open_timeline_to_change(state, request_path);
    if (!opened.ok())
        return opened.error();
    auto const& key = opened.value().key;
    auto& history = history_of_locked(state, key);
    bool undo = direction == HistoryDirection::Undo;
    auto& from = undo ? history.undo : history.redo;
    auto& to = undo ? history.redo : history.undo;
    if (from.empty()) {
        keep_unchanged(state, std::move(opened).value());
        return undo ? CoreError::nothing_to_undo() : CoreError::nothing_to_redo();
    }
    TimelineStep taken = std::move(from.back());
    from.pop_back();
    auto restored = timeline_of(taken);
    // Written as remembered, not normalised again, so the bytes come back.
    auto saved = save_timeline(state, key, restored);
    if (!saved.ok()) {
        // The file still holds the current timeline; losing the step here
        // would make a passing disk fault cost the user their history.
        from.push_back(std::move(taken));
        return saved.error();
    }
    to.push_back(make_step(std::move(opened.value().timeline), &taken));
    return restored;
}

Result<HistoryDepth> history_depth(ProjectState& state, std::string_view request_path)
{
    std::lock_guard lock(state.histories_mutex);
    auto key = timeline_folder(*state.store, request_path);
    if (!key.ok())
        return key.error();
    auto found = state.histories.find(key.value());
    if (found == state.histories.end() || !found->second)
        return HistoryDepth {};
    return HistoryDepth { found->second->undo.size(), found->second->redo.size() };
}

}

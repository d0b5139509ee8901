#include "history/timeline_history.h"

#include "history/timeline_file.h"
#include "timeline/timeline_load.h"

#include <memory>
#include <mutex>
#include <utility>

namespace tarnwick {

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
    auto key = timeline_folder(*state.store, request_path);
    if (!key.ok())
        return key.error();
    auto loaded = load_timeline_at(*state.store, key.value());
    if (!loaded.ok())
        return loaded.error();
    auto timeline = std::move(loaded).value();
    Timeline before = timeline;
    auto applied = apply_timeline_op(timeline, std::move(op));
    if (!applied.ok())
        return CoreError::timeline_edit_failed(applied.error());
    normalize_timeline(timeline);
    auto saved = save_timeline(*state.store, key.value(), timeline);
    if (!saved.ok())
        return saved.error();
    if (timeline_changed(before, timeline))
        remember_step(history_of_locked(state, key.value()), std::move(before));
    return TimelineEdit { std::move(timeline), std::move(applied).value() };
}

Result<Timeline> step_history(ProjectState& state, std::string_view request_path, HistoryDirection direction)
{
    std::lock_guard lock(state.histories_mutex);
    auto key = timeline_folder(*state.store, request_path);
    if (!key.ok())
        return key.error();
    auto current = load_timeline_at(*state.store, key.value());
    if (!current.ok())
        return current.error();
    auto& history = history_of_locked(state, key.value());
    bool undo = direction == HistoryDirection::Undo;
    auto& from = undo ? history.undo : history.redo;
    auto& to = undo ? history.redo : history.undo;
    if (from.empty())
        return undo ? CoreError::nothing_to_undo() : CoreError::nothing_to_redo();
    Timeline taken = std::move(from.back());
    from.pop_back();
    // Written as remembered, not normalised again, so the bytes come back.
    auto saved = save_timeline(*state.store, key.value(), taken);
    if (!saved.ok()) {
        // The file still holds the current timeline; losing the step here
        // would make a passing disk fault cost the user their history.
        from.push_back(std::move(taken));
        return saved.error();
    }
    to.push_back(std::move(current).value());
    return taken;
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

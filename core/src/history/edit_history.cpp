#include "history/edit_history.h"

#include <cassert>
#include <utility>

namespace tarnwick {

Timeline drop_oldest_step(std::vector<Timeline>& undo)
{
    assert(!undo.empty() && "drop_oldest_step on an empty undo list");
    Timeline oldest = std::move(undo.front());
    undo.erase(undo.begin());
    return oldest;
}

void remember_step(EditHistory& history, Timeline before)
{
    history.undo.push_back(std::move(before));
    while (history.undo.size() > MAX_UNDO_STEPS)
        (void)drop_oldest_step(history.undo);
    history.redo.clear();
}

json::Value history_counts_json(std::uint64_t undo, std::uint64_t redo)
{
    auto object = json::Value::object();
    object.push("undo", json::Value(undo));
    object.push("redo", json::Value(redo));
    return object;
}

// The records' own equality already compares every field, numbers with the
// floating-point ==, which is exactly the rule: NaN never equal, 0 == -0.
bool scenes_equal(std::vector<Scene> const& a, std::vector<Scene> const& b)
{
    return a == b;
}

bool timeline_changed(Timeline const& before, Timeline const& after)
{
    if (before.type != after.type || before.version != after.version || before.id != after.id)
        return true;
    if (before.extra != after.extra)
        return true;
    return !scenes_equal(before.scenes, after.scenes);
}

}

/*
 * Builds and compares the steps that undo and redo lists are made of. make_step turns a timeline
 * into a step whose scenes are shared pointers, reusing those of a neighbouring step where they
 * are equal, and timeline_of turns a step back into an independent timeline. remember_step adds a
 * step to the undo list and trims it, while timeline_changed tells whether an edit differs from
 * the step taken before it.
 */
#include "history/edit_history.h"

#include <cassert>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tarnwick {

namespace {

// Finds the scene a new step can share: most edits leave the order alone,
// so a scene is looked for at its own place first and only then by id.
class SharedScenes {
public:
    explicit SharedScenes(TimelineStep const* neighbour)
        : m_neighbour(neighbour)
    {
    }

    // Matching ids are not enough: the whole scene must be equal, or an edited scene would be
    // stored with its old contents. The pointer given back points into the neighbour's own list,
    // so it is good only while that list is unchanged.
    std::shared_ptr<Scene const> const* equal_to(std::size_t index, Scene const& scene)
    {
        if (!m_neighbour)
            return nullptr;
        auto const* found = find(index, scene.id);
        return found && **found == scene ? found : nullptr;
    }

private:
    std::shared_ptr<Scene const> const* find(std::size_t index, std::string const& id)
    {
        auto const& others = m_neighbour->scenes;
        if (index < others.size() && others[index]->id == id)
            return &others[index];
        // The map is built at the first scene found out of place. If the neighbour holds A, B, C
        // and the new timeline A, C, then A matches at index 0, but C meets B at index 1 and is
        // looked up here.
        if (m_by_id.empty()) {
            m_by_id.reserve(others.size());
            // With duplicate ids the first scene wins, since try_emplace leaves an existing entry
            // alone.
            for (auto const& other : others)
                m_by_id.try_emplace(other->id, &other);
        }
        auto found = m_by_id.find(id);
        return found == m_by_id.end() ? nullptr : found->second;
    }

    TimelineStep const* m_neighbour;
    // The keys are views of the ids inside the neighbour's scenes, so the neighbour must outlive
    // this object.
    std::unordered_map<std::string_view, std::shared_ptr<Scene const> const*> m_by_id;
};

// Moves the timeline's parts in when `Taken`, copies them otherwise.
template<bool Taken, typename Source>
TimelineStep step_from(Source& timeline, TimelineStep const* neighbour)
{
    // The decltype(auto) return keeps the reference, so nothing is copied until the result is
    // assigned or used to construct a scene.
    auto take = [](auto& field) -> decltype(auto) {
        if constexpr (Taken)
            return std::move(field);
        else
            return std::as_const(field);
    };
    TimelineStep step;
    step.type = take(timeline.type);
    step.version = timeline.version;
    step.id = take(timeline.id);
    step.extra = take(timeline.extra);
    step.scenes.reserve(timeline.scenes.size());
    SharedScenes shared(neighbour);
    for (std::size_t index = 0; index < timeline.scenes.size(); ++index) {
        auto& scene = timeline.scenes[index];
        // The comparison runs before the scene can be moved from. On a match only the shared
        // pointer is copied, and the source scene stays where it is.
        if (auto const* equal = shared.equal_to(index, scene))
            step.scenes.push_back(*equal);
        else
            step.scenes.push_back(std::make_shared<Scene const>(take(scene)));
    }
    return step;
}

}

TimelineStep make_step(Timeline const& timeline, TimelineStep const* neighbour)
{
    return step_from<false>(timeline, neighbour);
}

TimelineStep make_step(Timeline&& timeline, TimelineStep const* neighbour)
{
    return step_from<true>(timeline, neighbour);
}

TimelineStep const* newest_step(EditHistory const* history)
{
    // The pointer goes into the undo vector, so use it before remember_step or anything else that
    // changes the list.
    return history && !history->undo.empty() ? &history->undo.back() : nullptr;
}

Timeline timeline_of(TimelineStep const& step)
{
    Timeline timeline;
    timeline.type = step.type;
    timeline.version = step.version;
    timeline.id = step.id;
    timeline.extra = step.extra;
    timeline.scenes.reserve(step.scenes.size());
    // Copies the scene itself, not the pointer, so edits to the result cannot reach other steps
    // sharing that scene.
    for (auto const& scene : step.scenes)
        timeline.scenes.push_back(*scene);
    return timeline;
}

TimelineStep drop_oldest_step(std::vector<TimelineStep>& undo)
{
    assert(!undo.empty() && "drop_oldest_step on an empty undo list");
    TimelineStep oldest = std::move(undo.front());
    undo.erase(undo.begin());
    return oldest;
}

void remember_step(EditHistory& history, TimelineStep before)
{
    history.undo.push_back(std::move(before));
    // Trimmed after the push: with 100 steps held, the new one makes 101 and the oldest goes.
    while (history.undo.size() > max_undo_steps)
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

bool timeline_changed(TimelineStep const& before, Timeline const& after)
{
    if (before.type != after.type || before.version != after.version || before.id != after.id)
        return true;
    // The size test also guards the loop below, which indexes both lists with one counter.
    if (before.extra != after.extra || before.scenes.size() != after.scenes.size())
        return true;
    for (std::size_t index = 0; index < after.scenes.size(); ++index) {
        // Scenes are compared by position, so swapping two different scenes counts as a change
        // even though both still exist.
        if (!(*before.scenes[index] == after.scenes[index]))
            return true;
    }
    return false;
}

}

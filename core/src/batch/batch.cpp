#include "batch/batch.h"

#include "batch/media_import.h"
#include "history/edit_history.h"
#include "history/timeline_file.h"
#include "history/timeline_history.h"
#include "paths/paths.h"
#include "timeline/timeline_load.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace tarnwick {

namespace {

constexpr std::string_view changed_meanwhile = "the timeline changed while the batch was being prepared; try again";

BatchError item_error(std::size_t item, CoreError error)
{
    return BatchError { item, std::move(error) };
}

BatchError batch_error(CoreError error)
{
    return BatchError { std::nullopt, std::move(error) };
}

std::vector<std::string> part_ids_of(Timeline const& timeline, std::string const& scene_id)
{
    std::vector<std::string> ids;
    auto scene = std::find_if(timeline.scenes.begin(), timeline.scenes.end(),
        [&](Scene const& candidate) { return candidate.id == scene_id; });
    if (scene == timeline.scenes.end())
        return ids;
    for (auto const& part : scene->parts)
        ids.push_back(part.id);
    return ids;
}

Expected<Applied, TimelineEditError> apply_normalized(Timeline& timeline, TimelineOp op)
{
    auto applied = apply_timeline_op(timeline, std::move(op));
    if (applied.ok())
        normalize_timeline(timeline);
    return applied;
}

bool imports_any(ImportedPaths const& imported)
{
    return std::any_of(imported.begin(), imported.end(), [](auto const& parts) {
        return std::any_of(parts.begin(), parts.end(), [](auto const& paths) { return !paths.empty(); });
    });
}

std::size_t parts_to_fill(BatchScene const& item, std::size_t part_ids)
{
    return std::min(item.parts.size(), part_ids);
}

}

BatchResult<std::vector<PlannedScene>> plan_batch(Timeline& timeline, std::vector<BatchScene> const& items,
    ImportedPaths const* imported)
{
    std::vector<PlannedScene> planned;
    planned.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto const& item = items[i];
        auto added = apply_normalized(timeline, TimelineOp { item.scene });
        if (!added.ok())
            return item_error(i, CoreError::timeline_edit_failed(added.error()));
        PlannedScene record { added.value().id, part_ids_of(timeline, added.value().id) };
        for (std::size_t p = 0; p < parts_to_fill(item, record.part_ids.size()); ++p) {
            auto const& entry = item.parts[p];
            auto const& part_id = record.part_ids[p];
            for (std::size_t o = 0; imported && o < entry.options.size(); ++o) {
                // Only a timeline changed under the batch can shape the
                // parts differently from the imports.
                if (i >= imported->size() || p >= (*imported)[i].size() || o >= (*imported)[i][p].size())
                    return batch_error(CoreError::io(changed_meanwhile));
                auto const& source = entry.options[o].option;
                NewOption option { (*imported)[i][p][o], source.label, source.prompt, source.model };
                auto done = apply_normalized(timeline, TimelineOp { TimelineOp::AddOption { part_id, std::move(option), false } });
                if (!done.ok())
                    return item_error(i, CoreError::timeline_edit_failed(done.error()));
            }
            if (!entry.trim_start)
                continue;
            TimelineOp::UpdatePart trim { part_id, std::nullopt, entry.trim_start, std::nullopt };
            auto done = apply_normalized(timeline, TimelineOp { std::move(trim) });
            if (!done.ok())
                return item_error(i, CoreError::timeline_edit_failed(done.error()));
        }
        planned.push_back(std::move(record));
    }
    return planned;
}

BatchResult<CommittedBatch> commit_batch(Project const& project, std::string_view timeline_path,
    std::vector<BatchScene> const& items, ImportedPaths const& imported, std::vector<PlannedScene> const& planned)
{
    auto& state = project.state();
    std::lock_guard lock(state.histories_mutex);
    auto opened = open_timeline_to_change(state, timeline_path);
    if (!opened.ok())
        return batch_error(opened.error());
    auto const& key = opened.value().key;
    auto& timeline = opened.value().timeline;
    // Taken before the edit; shares every scene the previous step holds
    // unchanged, so only those that differ are copied.
    auto before = make_step(timeline, newest_step(history_if_any_locked(state, key)));
    auto committed = plan_batch(timeline, items, &imported);
    if (!committed.ok())
        return committed.error();
    // The imported files lie in the folders of the planned part ids; a
    // batch without them takes the ids the timeline gives it now.
    if (committed.value() != planned && imports_any(imported))
        return batch_error(CoreError::io(changed_meanwhile));
    auto saved = save_timeline(state, key, timeline);
    if (!saved.ok())
        return batch_error(saved.error());
    if (timeline_changed(before, timeline))
        remember_step(history_of_locked(state, key), std::move(before));
    return CommittedBatch { std::move(timeline), std::move(committed).value() };
}

void remove_created_files(Project const& project, std::vector<std::string> const& paths)
{
    auto const& store = *project.state().store;
    for (auto const& path : paths) {
        (void)store.remove(path);
        auto parent = parent_rel(path);
        // Never the project root, whatever the paths hold.
        if (parent.empty() || store.kind(parent) != PathKind::Folder)
            continue;
        auto listing = store.list(parent);
        if (listing.ok() && listing.value().empty())
            (void)store.remove(parent);
    }
}

BatchResult<BatchDone> run_batch(Project const& project, std::string_view timeline_path,
    std::vector<BatchScene> const& items)
{
    auto key = timeline_folder(project.state(), timeline_path);
    if (!key.ok())
        return batch_error(key.error());
    // Planned on a copy of the kept read, which the commit then takes: the
    // file is parsed at most once, not once to plan and again to commit.
    auto kept = open_kept_timeline(project.state(), key.value());
    if (!kept.ok())
        return batch_error(kept.error());
    auto copy = Timeline(*kept.value().timeline);
    kept.value().timeline.reset();
    auto plan = plan_batch(copy, items, nullptr);
    if (!plan.ok())
        return plan.error();
    auto const& planned = plan.value();

    ImportedPaths imported(items.size());
    std::vector<std::string> created;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto const& item = items[i];
        auto const& part_ids = planned[i].part_ids;
        imported[i].resize(parts_to_fill(item, part_ids.size()));
        for (std::size_t p = 0; p < imported[i].size(); ++p) {
            auto folder = media_path(key.value(), part_ids[p]);
            for (auto const& source : item.parts[p].options) {
                auto brought = import_media_source(project, source.source, folder, std::nullopt);
                if (!brought.ok()) {
                    remove_created_files(project, created);
                    return item_error(i, brought.error());
                }
                if (brought.value().created)
                    created.push_back(brought.value().path);
                imported[i][p].push_back(std::move(brought.value().path));
            }
        }
    }

    auto committed = commit_batch(project, key.value(), items, imported, planned);
    if (!committed.ok()) {
        remove_created_files(project, created);
        return committed.error();
    }
    BatchDone done { std::move(committed.value().timeline), {} };
    for (auto const& record : committed.value().planned)
        done.scene_ids.push_back(record.scene_id);
    return done;
}

}

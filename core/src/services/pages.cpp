/*
 * Answers the page list as JSON and handles the viewing of a single page. see_page finds the
 * page's listing entry, collects its present texts through page_sources, then under one lock
 * copies out what was recorded earlier and hands the present texts to update_baselines. The result
 * therefore holds the recorded state from before the call, not the present one.
 */
#include "services/pages.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/project.h"
#include "project/project_json.h"
#include "project/saved_file.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include <utility>

namespace tarnwick {

json::Value pages_to_json(Pages const& pages)
{
    json::Value list = json::Value::array();
    for (auto const& page : pages.pages) {
        json::Value item = json::Value::object();
        item.push("entry", file_entry_to_json(page.entry));
        item.push("title", page.title);
        item.push("updated", page.updated);
        list.push(std::move(item));
    }
    json::Value answer = json::Value::object();
    answer.push("setUp", pages.set_up);
    if (pages.title)
        answer.push("title", *pages.title);
    if (pages.group)
        answer.push("group", *pages.group);
    answer.push("pages", std::move(list));
    return answer.canonical();
}

Result<Pages> project_pages(ProjectState& state)
{
    auto manifest = read_project_json(*state.store);
    return collect_pages(state, manifest);
}

Result<PageSeen> see_page(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    if (state.store->kind(target) == PathKind::Missing)
        return CoreError::missing(target);
    auto listing = list_folder(state, parent_rel(target));
    if (!listing.ok())
        return listing.error();
    // Points into listing, which must stay alive until page_sources has run and the kind is read
    // below.
    Entry const* entry = nullptr;
    for (auto const& candidate : listing.value()) {
        if (candidate.path == target) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return CoreError::missing(target);

    // Read before the lock: the seen holder is not kept waiting on page and
    // timeline reads.
    auto pairs = source_baselines(page_sources(state, *entry));
    bool is_file = entry->kind == EntryKind::File;

    auto guard = lock_saved(*state.seen);
    auto const& recorded = guard.baselines();
    PageSeen seen;
    // Asks about the page's own path only: a linked timeline recorded through another page does
    // not make this page seen before.
    seen.first = !recorded.contains(target);
    for (auto const& [key, text] : pairs) {
        auto earlier = recorded.find(key);
        if (earlier == recorded.end())
            continue;
        // A Markdown page's baseline is plain text and is handed back as it is. A timeline page
        // also has its own path as key, but is no file, so it goes on to be parsed like a linked
        // one.
        if (key == target && is_file) {
            seen.text = earlier->second;
            continue;
        }
        auto timeline = parse_timeline(earlier->second);
        if (!timeline.ok())
            continue;
        seen.timelines.insert_or_assign(key, std::move(timeline).value());
    }
    // Has to follow the loop, or the answer would show the present texts as the earlier ones. The
    // guard is held across both, so the baselines read are those being replaced.
    update_baselines(guard, pairs);
    return seen;
}

json::Value page_seen_to_json(PageSeen const& seen)
{
    json::Value timelines = json::Value::object();
    for (auto const& [key, timeline] : seen.timelines)
        timelines.push(key, timeline_to_json(timeline));
    json::Value answer = json::Value::object();
    answer.push("first", seen.first);
    if (seen.text)
        answer.push("text", *seen.text);
    answer.push("timelines", std::move(timelines));
    return answer.canonical();
}

}

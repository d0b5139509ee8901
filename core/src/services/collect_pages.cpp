/*
 * Lists a project's pages and decides for each whether it changed since it was last recorded as
 * seen. collect_pages takes its entries from the data folder or, when nothing there qualifies,
 * from a bounded walk of the project. page_sources turns each entry into keyed texts, which
 * counts_as_seen compares with a copy of the recorded baselines. source_baselines pairs up the
 * same keys and texts for recording, so what a caller stores is what a later comparison looks up;
 * no baseline is written here.
 */
#include "services/collect_pages.h"

#include "history/edit_history.h"
#include "history/timeline_file.h"
#include "page/page.h"
#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/move_entry.h"
#include "project/orders.h"
#include "project/project.h"
#include "project/saved_file.h"
#include "project/text_files.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include <algorithm>
#include <cstddef>

namespace tarnwick {

namespace {

constexpr std::size_t max_walk_levels = 4;
constexpr std::size_t max_walk_pages = 100;
constexpr std::size_t max_walk_entries = 2000;

// Only the last extension goes: "notes.v2.md" becomes "notes.v2", while ".md" keeps its whole name
// because cutting at a leading dot would leave an empty title.
std::string page_title(std::string const& name)
{
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

// Equal text settles it without parsing. Otherwise only a timeline gets a second chance: both
// sides are compared with their selections cleared, so picking another option leaves the page
// unmarked. A key with no baseline, or a timeline baseline that does not parse, counts as changed.
bool counts_as_seen(PageSource const& source, Baselines const& seen)
{
    auto recorded = seen.find(source.key);
    if (recorded == seen.end())
        return false;
    if (recorded->second == source.text)
        return true;
    if (!source.timeline)
        return false;
    auto earlier = parse_timeline(recorded->second);
    if (!earlier.ok())
        return false;
    auto before = without_selections(std::move(earlier).value());
    auto now = without_selections(*source.timeline);
    return before.type == now.type && before.version == now.version && before.id == now.id
        && scenes_equal(before.scenes, now.scenes) && before.extra == now.extra;
}

Result<std::vector<Entry>> walk_for_pages(ProjectState& state)
{
    std::vector<Entry> pages;
    std::size_t counted = 0;
    bool full = false;
    // The empty string is the project folder, so depth 1 looks at its direct entries; folders met
    // at depth 4 are not opened. Going level by level lets shallow pages use up the limits before
    // deeper ones.
    std::vector<std::string> level { std::string() };
    for (std::size_t depth = 1; depth <= max_walk_levels && !level.empty() && !full; ++depth) {
        std::vector<std::string> next;
        for (auto const& folder : level) {
            if (full)
                break;
            auto listing = list_folder(state, folder);
            if (!listing.ok())
                return listing.error();
            for (auto& entry : listing.value()) {
                if (full)
                    break;
                if (entry.hidden || is_at_or_under(entry.path, archive_folder) || is_at_or_under(entry.path, data_folder))
                    continue;
                ++counted;
                // Timeline and recording folders become pages and are not queued, so the walk does
                // not look inside them.
                if (entry.kind == EntryKind::Timeline || entry.kind == EntryKind::Recording
                    || (entry.kind == EntryKind::File && is_markdown_name(entry.name)))
                    pages.push_back(std::move(entry));
                else if (entry.kind == EntryKind::Folder && depth < max_walk_levels)
                    next.push_back(entry.path);
                // Checked after the entry is handled, so the one that reaches a limit is still
                // kept. Entries skipped above do not count towards it.
                full = pages.size() >= max_walk_pages || counted >= max_walk_entries;
            }
        }
        level = std::move(next);
    }
    // Sorting comes after the limits, so walk order decides which pages stay and the sort only
    // arranges those.
    std::stable_sort(pages.begin(), pages.end(), [](Entry const& a, Entry const& b) { return a.path < b.path; });
    if (pages.size() > max_walk_pages)
        pages.resize(max_walk_pages);
    return pages;
}

}

Result<std::vector<Entry>> list_data_files(ProjectState& state)
{
    if (state.store->kind(data_folder) != PathKind::Folder)
        return std::vector<Entry> {};
    auto listing = list_folder(state, data_folder);
    if (!listing.ok())
        return listing.error();
    std::vector<Entry> files;
    for (auto& entry : listing.value()) {
        if (entry.hidden || entry.kind == EntryKind::Folder || entry.name == "project.json")
            continue;
        files.push_back(std::move(entry));
    }
    return files;
}

// Works on its own copy, so the caller's timeline keeps its selections unless it is moved in.
Timeline without_selections(Timeline timeline)
{
    for (auto& scene : timeline.scenes) {
        for (auto& part : scene.parts)
            part.selected_option_id.reset();
    }
    return timeline;
}

bool has_data_files(ProjectState& state)
{
    auto files = list_data_files(state);
    return files.ok() && !files.value().empty();
}

std::vector<std::string> named_timelines(std::string_view text, std::string_view folder)
{
    std::vector<std::string> timelines;
    for (auto const& segment : parse_page(text, folder)) {
        auto const* block = std::get_if<PageSegment::Components>(&segment.value);
        if (!block)
            continue;
        for (auto const& component : block->components) {
            std::string const* linked = nullptr;
            if (auto const* video = std::get_if<PageComponent::Video>(&component.value))
                linked = &video->timeline;
            else if (auto const* scenes = std::get_if<PageComponent::Scenes>(&component.value))
                linked = &scenes->timeline;
            if (linked && std::find(timelines.begin(), timelines.end(), *linked) == timelines.end())
                timelines.push_back(*linked);
        }
    }
    return timelines;
}

std::vector<PageSource> page_sources(ProjectState& state, Entry const& entry)
{
    Store const& store = *state.store;
    std::vector<PageSource> sources;
    std::vector<std::string> timelines;
    if (entry.kind == EntryKind::Timeline) {
        timelines.push_back(entry.path);
    } else if (entry.kind == EntryKind::File && is_markdown_name(entry.name)) {
        auto text = read_text(state, entry.path);
        if (!text.ok())
            return {};
        timelines = named_timelines(text.value(), parent_rel(entry.path));
        sources.push_back({ entry.path, entry.path, std::move(text).value(), std::nullopt });
    } else {
        return {};
    }

    for (auto const& key : timelines) {
        auto timeline = load_timeline_at(store, key);
        if (!timeline.ok())
            continue;
        // Written from the loaded timeline rather than taken from the file, so the text follows
        // what was loaded, not the file's layout. It must be made before the timeline is moved
        // into the source.
        auto text = write_timeline_json(timeline.value());
        sources.push_back({ key, join_rel(key, "metadata.json"), std::move(text), std::move(timeline).value() });
    }
    return sources;
}

bool is_markdown_name(std::string_view name)
{
    auto extension = extension_lower(name);
    return extension == "md" || extension == "markdown";
}

SeenPairs source_baselines(std::vector<PageSource> const& sources)
{
    SeenPairs pairs;
    pairs.reserve(sources.size());
    for (auto const& source : sources)
        pairs.emplace_back(source.key, source.text);
    return pairs;
}

Result<Pages> collect_pages(ProjectState& state, Manifest const& manifest)
{
    auto candidates = list_data_files(state);
    if (!candidates.ok())
        return candidates.error();

    Pages pages;
    pages.title = manifest.title;
    pages.group = manifest.group;
    pages.set_up = !candidates.value().empty();
    std::vector<Entry> entries;
    if (pages.set_up) {
        entries = std::move(candidates).value();
        std::stable_sort(entries.begin(), entries.end(), PageOrder(manifest.pages));
    } else {
        auto walked = walk_for_pages(state);
        if (!walked.ok())
            return walked.error();
        entries = std::move(walked).value();
    }

    // Copied inside a short block so the lock is released before the pages and timelines are read.
    Baselines seen;
    {
        auto guard = lock_saved(*state.seen);
        seen = guard.baselines();
    }

    for (auto& entry : entries) {
        auto sources = page_sources(state, entry);
        // With no sources this is false, so a recording or an unreadable Markdown page is not
        // marked updated. One changed linked timeline is enough to mark the whole page.
        bool updated = std::any_of(sources.begin(), sources.end(),
            [&](PageSource const& source) { return !counts_as_seen(source, seen); });
        auto title = page_title(entry.name);
        pages.pages.push_back({ std::move(entry), std::move(title), updated });
        pages.sources.push_back(std::move(sources));
    }
    return pages;
}

}

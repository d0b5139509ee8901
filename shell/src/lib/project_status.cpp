#include "lib/project_status.h"

#include "json/json.h"
#include "lib/project_status_cache.h"
#include "page/page.h"
#include "paths/paths.h"
#include "project/project_json.h"
#include "timeline/timeline_json.h"
#include "util/fnv1a.h"
#include "util/white_space.h"

#include "file_system.h"
#include "util/utf8.h"

#include <algorithm>
#include <variant>

namespace tarnwick::shell {

namespace {

class FingerprintFeed {
public:
    explicit FingerprintFeed(Store const& store)
        : m_store(store)
    {
    }

    void item(std::string_view text)
    {
        m_digest.feed(text);
        m_digest.feed_byte(0xFF);
    }

    // The file's modification time joins the latest one.
    void touched(std::string_view path)
    {
        auto time = m_store.modified(path);
        if (time && (!m_latest || *time > *m_latest))
            m_latest = time;
    }

    Fingerprint finish() const { return { m_digest.hex(), m_latest }; }

private:
    Store const& m_store;
    Fnv1a64 m_digest;
    std::optional<std::int64_t> m_latest;
};

bool is_markdown_page(Entry const& entry)
{
    return entry.kind == EntryKind::File && is_markdown_name(entry.name);
}

std::optional<std::string> status_of_page(Page const& page, std::vector<PageSource> const& sources)
{
    auto own = std::find_if(sources.begin(), sources.end(), [&](PageSource const& source) { return source.key == page.entry.path; });
    if (own == sources.end())
        return std::nullopt;
    for (auto const& segment : parse_page(own->text, parent_rel(page.entry.path))) {
        auto const* block = std::get_if<PageSegment::Components>(&segment.value);
        if (!block)
            continue;
        for (auto const& component : block->components) {
            auto const* status = std::get_if<PageComponent::Status>(&component.value);
            if (status && !trim_white_space(status->text).empty())
                return status->text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> project_status_text(Pages const& pages)
{
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        if (!is_markdown_page(pages.pages[i].entry))
            continue;
        if (auto status = status_of_page(pages.pages[i], pages.sources[i]))
            return status;
    }
    return std::nullopt;
}

std::string listed_name(std::string const& root)
{
    auto name = utf8::lossy(platform::base_name(root));
    return name.empty() ? root : name;
}

bool is_existing_folder(std::string const& root)
{
    auto info = platform::followed_metadata(root);
    return info.ok() && info.value().type == platform::FileType::Folder;
}

std::uint64_t as_time(std::int64_t milliseconds)
{
    return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

// A new fingerprint dates the mark at the newest file it read, when that is
// later than the mark and not in the future; otherwise at the listing.
void update_mark(Marks& marks, std::string const& root, Fingerprint const& fingerprint, std::uint64_t now)
{
    std::optional<std::uint64_t> capped;
    if (fingerprint.latest)
        capped = std::min(now, as_time(*fingerprint.latest));
    auto found = marks.find(root);
    if (found == marks.end()) {
        marks.emplace(root, Mark { fingerprint.digest, capped.value_or(now) });
        return;
    }
    Mark& mark = found->second;
    if (mark.fingerprint == fingerprint.digest)
        return;
    mark.fingerprint = fingerprint.digest;
    mark.at = capped && *capped > mark.at ? *capped : now;
}

}

Fingerprint project_fingerprint(ProjectState& state, Pages const& pages)
{
    FingerprintFeed feed(*state.store);
    feed.item(pages.set_up ? "set up" : "found");
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        auto const& entry = pages.pages[i].entry;
        feed.item(entry.path);
        if (entry.kind == EntryKind::File && !is_markdown_name(entry.name)) {
            feed.item(std::to_string(entry.size.value_or(0)));
            feed.touched(entry.path);
        }
        for (auto const& source : pages.sources[i]) {
            feed.item(source.key);
            if (source.timeline)
                feed.item(write_timeline_json(without_selections(*source.timeline)));
            else
                feed.item(source.text);
            feed.touched(source.file);
        }
    }
    return feed.finish();
}

namespace {

// Every file the row of a set-up project was read from, as file-system
// paths: the manifest, the data folder (pages added, removed, renamed),
// each page and what it shows (a named timeline that does not load
// included, so its arrival counts), and the seen side file behind
// `updated`.
std::vector<std::string> row_files(Project const& project, Pages const& pages, std::string const& reviews_folder)
{
    auto const in_project = [&](std::string_view path) { return project.root() + "/" + std::string(path); };
    std::vector<std::string> files { in_project(manifest_path()), in_project(data_folder),
        platform::join_path(platform::join_path(platform::parent_path(reviews_folder), "seen"), side_file_name(project.root())) };
    for (std::size_t i = 0; i < pages.pages.size(); ++i) {
        auto const& entry = pages.pages[i].entry;
        files.push_back(in_project(entry.path));
        if (entry.kind == EntryKind::Timeline)
            files.push_back(in_project(join_rel(entry.path, "metadata.json")));
        for (auto const& source : pages.sources[i]) {
            files.push_back(in_project(source.file));
            if (source.timeline)
                continue;
            for (auto const& timeline : named_timelines(source.text, parent_rel(entry.path)))
                files.push_back(in_project(join_rel(timeline, "metadata.json")));
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::optional<ProjectInfo> scan(std::string const& root, std::optional<Project> const& current,
    std::string const& reviews_folder, Marks& marks, std::uint64_t now, ProjectStatusCache* cache)
{
    if (!is_existing_folder(root)) {
        if (cache)
            cache->forget(root);
        return std::nullopt;
    }
    if (cache) {
        if (auto const* kept = cache->unchanged(root)) {
            ProjectInfo info = kept->info;
            update_mark(marks, root, kept->fingerprint, now);
            info.activity = marks.at(root).at;
            return info;
        }
        cache->forget(root);
    }

    ProjectInfo info;
    info.name = listed_name(root);
    info.root = root;

    bool const is_current = current && project_summary(*current).root == root;
    auto opened = is_current ? IoResult<Project>(*current) : load_project(root, reviews_folder);
    if (!opened.ok())
        return info;
    auto& state = opened.value().state();

    auto manifest = read_project_json(*state.store);
    info.title = manifest.title;
    info.group = manifest.group;
    info.done = manifest.done;
    info.pinned = manifest.pinned && !manifest.done;

    auto pages = collect_pages(state, manifest);
    if (!pages.ok()) {
        if (auto mark = marks.find(root); mark != marks.end())
            info.activity = mark->second.at;
        return info;
    }
    info.status = project_status_text(pages.value());
    info.set_up = pages.value().set_up;
    info.updated = std::any_of(pages.value().pages.begin(), pages.value().pages.end(), [](Page const& page) { return page.updated; });

    auto fingerprint = project_fingerprint(state, pages.value());
    // A project that is not set up lists pages found by a walk of the
    // whole folder; it is read afresh every time.
    if (cache && info.set_up) {
        std::vector<FileStamp> stamps;
        for (auto const& file : row_files(opened.value(), pages.value(), reviews_folder))
            stamps.push_back(stamp_of(file));
        cache->keep(root, CachedStatus { std::move(stamps), info, fingerprint }, now);
    }
    update_mark(marks, root, fingerprint, now);
    info.activity = marks.at(root).at;
    return info;
}

}

std::optional<ProjectInfo> scan_project_status(std::string const& root, std::optional<Project> const& current,
    std::string const& reviews_folder, Marks& marks, std::uint64_t now)
{
    return scan(root, current, reviews_folder, marks, now, nullptr);
}

std::optional<ProjectInfo> scan_project_status(std::string const& root, std::optional<Project> const& current,
    std::string const& reviews_folder, Marks& marks, std::uint64_t now, ProjectStatusCache& cache)
{
    return scan(root, current, reviews_folder, marks, now, &cache);
}

}

#include "project/walk_files.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/project.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

bool inside_archive(std::string const& path)
{
    return path.size() > archive_folder.size() && path.starts_with(archive_folder) && path[archive_folder.size()] == '/';
}

bool is_included(Entry const& entry, IncludeHidden include_hidden, IncludeArchive include_archive)
{
    bool archive_allowed = include_archive == IncludeArchive::Yes;
    if (!entry.hidden)
        return !inside_archive(entry.path) || archive_allowed;
    if (entry.path == archive_folder)
        return archive_allowed;
    if (include_hidden == IncludeHidden::No)
        return false;
    return !inside_archive(entry.path) || archive_allowed;
}

bool path_before(Entry const& a, Entry const& b)
{
    return a.path < b.path;
}

// Paths are unique, so any sort gives the one order. Sorting positions and
// moving each entry once is cheaper than moving entries through the sort.
std::vector<Entry> sorted_by_path(std::vector<Entry> entries)
{
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return path_before(entries[a], entries[b]); });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (auto i : order)
        sorted.push_back(std::move(entries[i]));
    return sorted;
}

// One list in path order from lists that each are in path order.
std::vector<Entry> merged_by_path(std::vector<std::vector<Entry>> parts)
{
    while (parts.size() > 1) {
        auto last = std::move(parts.back());
        parts.pop_back();
        auto& into = parts.back();
        std::vector<Entry> merged;
        merged.reserve(into.size() + last.size());
        std::merge(std::make_move_iterator(into.begin()), std::make_move_iterator(into.end()), std::make_move_iterator(last.begin()),
            std::make_move_iterator(last.end()), std::back_inserter(merged), path_before);
        into = std::move(merged);
    }
    if (parts.empty())
        return {};
    return std::move(parts.front());
}

struct Pending {
    std::string path;
    TypedFolder typed;
    std::uint64_t level;
};

// At most this many threads list folders at once, the caller's included: a
// walk of a large project is mostly waiting on the system's look at each
// entry, which several threads do side by side. Helpers start only once
// enough folders are waiting, so a small walk stays on the caller's thread.
constexpr unsigned max_listers = 4;
constexpr std::size_t folders_before_helpers = 8;

class Walk {
public:
    Walk(ProjectState& state, std::uint64_t max_levels, IncludeHidden include_hidden, IncludeArchive include_archive)
        : m_state(state)
        , m_max_levels(max_levels)
        , m_include_hidden(include_hidden)
        , m_include_archive(include_archive)
        // One copy of the review marks serves the whole walk: taking the
        // reviews lock and checking every baseline again for each folder
        // would cost a store lookup per baseline per folder.
        , m_marks(review_paths(state))
    {
    }

    Result<std::vector<Entry>> run(std::string start, TypedFolder typed)
    {
        m_pending.push_back({ std::move(start), typed, 1 });
        list_folders();
        for (auto& helper : m_helpers)
            helper.join();
        if (m_failure)
            return m_failure->second;
        return merged_by_path(std::move(m_parts));
    }

private:
    // Lists folders until none is waiting and none is being listed. Each
    // thread keeps its entries apart and hands them in at the end. After a
    // failure the walk still lists every folder it reaches, keeping nothing,
    // so that the failure it answers does not depend on the threads' timing.
    void list_folders()
    {
        std::vector<Entry> found;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_pending.empty() || m_listing == 0; });
            if (m_pending.empty())
                break;
            bool const keep = !m_failure;
            auto next = std::move(m_pending.back());
            m_pending.pop_back();
            ++m_listing;
            lock.unlock();

            std::vector<Pending> inside;
            auto listing = list_resolved_folder(m_state, next.path, next.typed, m_marks, ListingOrder::Any);
            // A folder moved or removed since its parent was listed (another
            // agent at work) has nothing in it to show; the walk goes on.
            if (!listing.ok() && next.level > 1 && m_state.store->kind(next.path) == PathKind::Missing)
                listing = std::vector<Entry>();
            if (listing.ok()) {
                for (auto& entry : listing.value()) {
                    if (!is_included(entry, m_include_hidden, m_include_archive))
                        continue;
                    if (entry.kind != EntryKind::File && next.level < m_max_levels) {
                        auto entry_typed = entry.kind == EntryKind::Folder ? TypedFolder::No : TypedFolder::Yes;
                        inside.push_back({ entry.path, entry_typed, next.level + 1 });
                    }
                    if (keep)
                        found.push_back(std::move(entry));
                }
            }

            lock.lock();
            --m_listing;
            // Of several failures the one of the first path in byte order.
            if (!listing.ok() && (!m_failure || next.path < m_failure->first))
                m_failure.emplace(next.path, listing.error());
            for (auto& folder : inside)
                m_pending.push_back(std::move(folder));
            start_helpers();
            m_changed.notify_all();
        }
        m_changed.notify_all();
        lock.unlock();
        // Each thread sorts its own share; the shares are merged at the end.
        auto sorted = sorted_by_path(std::move(found));
        lock.lock();
        m_parts.push_back(std::move(sorted));
    }

    // Called with the lock held.
    void start_helpers()
    {
        if (m_helpers_started || m_pending.size() < folders_before_helpers)
            return;
        m_helpers_started = true;
        auto const cores = std::max(1u, std::thread::hardware_concurrency());
        auto const helpers = std::min(max_listers, cores) - 1;
        for (unsigned i = 0; i < helpers; ++i) {
            // A system that will not start another thread leaves the walk
            // to the threads it has.
            try {
                m_helpers.emplace_back([this] { list_folders(); });
            } catch (std::system_error const&) {
                break;
            }
        }
    }

    ProjectState& m_state;
    std::uint64_t const m_max_levels;
    IncludeHidden const m_include_hidden;
    IncludeArchive const m_include_archive;
    std::vector<std::string> const m_marks;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Pending> m_pending;
    std::size_t m_listing { 0 };
    std::vector<std::vector<Entry>> m_parts;
    std::optional<std::pair<std::string, CoreError>> m_failure;
    bool m_helpers_started { false };
    std::vector<std::thread> m_helpers;
};

}

Result<std::vector<Entry>> walk_files(ProjectState& state, std::string_view start,
    std::uint64_t max_levels, IncludeHidden include_hidden, IncludeArchive include_archive)
{
    auto folder = resolve_folder(state, start);
    if (!folder.ok())
        return folder.error();
    auto typed = folder_kind(*state.store, folder.value()) ? TypedFolder::Yes : TypedFolder::No;
    return Walk(state, max_levels, include_hidden, include_archive).run(std::move(folder).value(), typed);
}

}

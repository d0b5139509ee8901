#include "lib/project_summaries.h"

#include "lib/activity.h"
#include "lib/host.h"
#include "lib/project_lists.h"
#include "lib/project_status.h"
#include "lib/unreadable_file.h"

#include <algorithm>
#include <chrono>

namespace tarnwick::shell {

namespace {

std::uint64_t now_milliseconds()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

std::vector<ProjectInfo> scan_all(Host& host, ProjectStatusCache& cache)
{
    auto current = host.current_project();
    auto const read = read_activity_file(host.config_folder());
    auto marks = read.marks;
    auto const now = now_milliseconds();
    auto const roots = load_project_lists(host);
    auto const reviews = host.reviews_folder().string();

    std::vector<ProjectInfo> rows;
    for (auto const& root : roots) {
        if (auto row = scan_project_status(root, current, reviews, marks, now, cache))
            rows.push_back(std::move(*row));
    }
    if (marks != read.marks) {
        if (read.unreadable)
            keep_unreadable_file(host.config_folder(), "activity.json");
        write_activity(host.config_folder(), marks);
    }
    std::stable_sort(rows.begin(), rows.end(), project_list_order);
    return rows;
}

// Holds the gate's running flag for one scan; whatever way the scan ends,
// the flag is cleared and the waiters are woken.
class RunningScan {
public:
    RunningScan(ProjectListScan& scan, std::uint64_t number)
        : m_scan(scan)
        , m_number(number)
    {
    }
    RunningScan(RunningScan const&) = delete;
    RunningScan& operator=(RunningScan const&) = delete;
    ~RunningScan()
    {
        {
            std::lock_guard lock(m_scan.mutex);
            m_scan.running = false;
            if (m_rows) {
                m_scan.completed = m_number;
                m_scan.last = std::move(m_rows);
            }
        }
        m_scan.finished.notify_all();
    }

    void finished(std::vector<ProjectInfo> rows) { m_rows = std::move(rows); }

private:
    ProjectListScan& m_scan;
    std::uint64_t m_number;
    std::optional<std::vector<ProjectInfo>> m_rows;
};

}

std::vector<ProjectInfo> share_project_scan(ProjectListScan& scan, std::function<std::vector<ProjectInfo>()> const& run)
{
    std::uint64_t number = 0;
    {
        std::unique_lock lock(scan.mutex);
        std::uint64_t const ticket = scan.requested + 1;
        while (true) {
            if (scan.completed >= ticket && scan.last)
                return *scan.last;
            if (!scan.running)
                break;
            scan.finished.wait(lock);
        }
        scan.running = true;
        number = ++scan.requested;
        ++scan.scans_run;
    }
    RunningScan running(scan, number);
    auto rows = run();
    running.finished(rows);
    return rows;
}

std::vector<ProjectInfo> collect_project_summaries(Host& host)
{
    auto& scan = host.project_list_scan();
    return share_project_scan(scan, [&] { return scan_all(host, scan.cache); });
}

}

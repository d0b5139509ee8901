#include "project/timeline_reads.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace tarnwick {

SharedTimeline TimelineReads::find(std::string_view key, std::string_view bytes) const
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](Kept const& kept) { return kept.key == key; });
    if (found == m_kept.end() || found->bytes != bytes)
        return nullptr;
    std::rotate(found, found + 1, m_kept.end());
    return m_kept.back().timeline;
}

SharedTimeline TimelineReads::keep(std::string key, std::string bytes, Timeline timeline)
{
    Kept fresh { std::move(key), std::move(bytes), std::make_shared<Timeline>(std::move(timeline)) };
    SharedTimeline kept = fresh.timeline;
    // What is pushed out is freed after the lock is let go: a long
    // timeline takes a while.
    Kept gone;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](Kept const& kept) { return kept.key == fresh.key; });
        if (found == m_kept.end() && m_kept.size() >= capacity)
            found = m_kept.begin();
        if (found != m_kept.end()) {
            gone = std::move(*found);
            m_kept.erase(found);
        }
        m_kept.push_back(std::move(fresh));
    }
    return kept;
}

std::optional<Timeline> TimelineReads::take(std::string_view key, std::string_view bytes)
{
    Kept taken;
    {
        std::lock_guard lock(m_mutex);
        auto found = std::find_if(m_kept.begin(), m_kept.end(), [&](Kept const& kept) { return kept.key == key; });
        if (found == m_kept.end() || found->bytes != bytes)
            return std::nullopt;
        taken = std::move(*found);
        m_kept.erase(found);
        // Out of the list, the count can only fall: no one else can find it.
        // use_count reads relaxed: the fence orders this thread's change
        // after the last other holder's reads, which its release let go.
        if (taken.timeline.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            return std::move(*taken.timeline);
        }
    }
    return Timeline(*taken.timeline);
}

}

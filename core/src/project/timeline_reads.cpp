#include "project/timeline_reads.h"

#include <algorithm>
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

void TimelineReads::keep(std::string key, std::string bytes, SharedTimeline timeline)
{
    Kept fresh { std::move(key), std::move(bytes), std::move(timeline) };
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
}

}

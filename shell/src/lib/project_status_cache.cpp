#include "lib/project_status_cache.h"

#include <sys/stat.h>

#include <algorithm>

namespace tarnwick::shell {

FileStamp stamp_of(std::string const& path)
{
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.changed_seconds = info.st_ctim.tv_sec;
    stamp.changed_nanoseconds = info.st_ctim.tv_nsec;
    return stamp;
}

CachedStatus const* ProjectStatusCache::unchanged(std::string const& root) const
{
    auto found = m_rows.find(root);
    if (found == m_rows.end())
        return nullptr;
    for (auto const& stamp : found->second.stamps) {
        if (stamp_of(stamp.path) != stamp)
            return nullptr;
    }
    return &found->second;
}

void ProjectStatusCache::keep(std::string const& root, CachedStatus status, std::uint64_t scan_start)
{
    auto const trusted_until = static_cast<std::int64_t>(scan_start) - m_settle.count();
    bool const settled = std::all_of(status.stamps.begin(), status.stamps.end(), [&](FileStamp const& stamp) {
        return stamp.changed_seconds * 1000 + stamp.changed_nanoseconds / 1'000'000 < trusted_until;
    });
    if (!settled) {
        m_rows.erase(root);
        return;
    }
    m_rows.insert_or_assign(root, std::move(status));
}

void ProjectStatusCache::forget(std::string const& root)
{
    m_rows.erase(root);
}

}

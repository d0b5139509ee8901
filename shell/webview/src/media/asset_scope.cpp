#include "media/asset_scope.h"

#include "file_system.h"

#include <algorithm>

namespace tarnwick::webview {

void AssetScope::allow(std::string const& folder)
{
    auto resolved = platform::final_path(folder);
    std::string canonical = resolved.ok() ? std::move(resolved.value()) : folder;
    while (canonical.size() > 1 && canonical.ends_with('/'))
        canonical.pop_back();
    if (canonical.empty() || canonical.front() != '/')
        return;
    std::lock_guard lock(m_mutex);
    if (std::find(m_folders.begin(), m_folders.end(), canonical) == m_folders.end())
        m_folders.push_back(std::move(canonical));
}

bool AssetScope::allows(std::string_view canonical_path) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_folders.begin(), m_folders.end(), [&](std::string const& folder) {
        if (folder == "/")
            return canonical_path.starts_with('/');
        return canonical_path == folder || (canonical_path.starts_with(folder) && canonical_path[folder.size()] == '/');
    });
}

}

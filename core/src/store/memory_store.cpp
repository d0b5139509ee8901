#include "store/memory_store.h"

#include "paths/path_parts.h"
#include "paths/paths.h"

namespace tarnwick {

namespace {

bool is_at_or_under(std::string_view key, std::string_view path)
{
    if (path.empty())
        return true;
    if (key.size() < path.size() || key.substr(0, path.size()) != path)
        return false;
    return key.size() == path.size() || key[path.size()] == '/';
}

}

PathKind MemoryStore::kind(std::string_view path) const
{
    if (path.empty())
        return PathKind::Folder;
    std::lock_guard lock(m_mutex);
    auto found = m_map.find(path);
    if (found == m_map.end())
        return PathKind::Missing;
    return found->second.is_folder ? PathKind::Folder : PathKind::File;
}

IoResult<std::vector<StoreEntry>> MemoryStore::list(std::string_view folder) const
{
    if (kind(folder) != PathKind::Folder)
        return IoError::not_found(folder);
    std::lock_guard lock(m_mutex);
    std::vector<StoreEntry> entries;
    for (auto const& [key, node] : m_map) {
        if (key.empty() || key == folder || parent_rel(key) != folder)
            continue;
        StoreEntry entry;
        entry.name = file_name_of(key);
        entry.is_file = !node.is_folder;
        if (!node.is_folder)
            entry.size = node.bytes.size();
        entries.push_back(std::move(entry));
    }
    return entries;
}

IoResult<std::string> MemoryStore::read(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_map.find(path);
    if (found == m_map.end() || found->second.is_folder)
        return IoError::not_found(path);
    return found->second.bytes;
}

IoResult<void> MemoryStore::write(std::string_view path, std::string_view bytes) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_map.find(path);
    if (found != m_map.end() && found->second.is_folder)
        return IoError::already_exists(path);
    auto made = make_folders_locked(parent_rel(path));
    if (!made.ok())
        return made;
    auto& node = m_map[std::string(path)];
    node.is_folder = false;
    node.bytes.assign(bytes);
    return {};
}

IoResult<void> MemoryStore::create_dir_all(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    return make_folders_locked(path);
}

IoResult<void> MemoryStore::rename(std::string_view from, std::string_view to) const
{
    return transfer(from, to, false);
}

IoResult<void> MemoryStore::copy(std::string_view from, std::string_view to) const
{
    return transfer(from, to, true);
}

IoResult<void> MemoryStore::remove(std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    if (m_map.find(path) == m_map.end())
        return IoError::not_found(path);
    for (auto const& key : keys_at_or_under_locked(path))
        m_map.erase(key);
    return {};
}

std::optional<std::int64_t> MemoryStore::modified(std::string_view) const
{
    return std::nullopt;
}

std::vector<std::string> MemoryStore::keys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> keys;
    keys.reserve(m_map.size());
    for (auto const& entry : m_map)
        keys.push_back(entry.first);
    return keys;
}

IoResult<void> MemoryStore::make_folders_locked(std::string_view path) const
{
    std::string prefix;
    for (auto part : path_parts(path)) {
        if (!prefix.empty())
            prefix += '/';
        prefix.append(part);
        auto found = m_map.find(prefix);
        if (found == m_map.end()) {
            m_map.emplace(prefix, Node { true, {} });
            continue;
        }
        if (!found->second.is_folder)
            return IoError::is_a_file(prefix);
    }
    return {};
}

std::vector<std::string> MemoryStore::keys_at_or_under_locked(std::string_view path) const
{
    std::vector<std::string> keys;
    for (auto const& entry : m_map) {
        if (is_at_or_under(entry.first, path))
            keys.push_back(entry.first);
    }
    return keys;
}

IoResult<void> MemoryStore::transfer(std::string_view from, std::string_view to, bool keep_source) const
{
    std::lock_guard lock(m_mutex);
    if (m_map.find(from) == m_map.end())
        return IoError::not_found(from);
    if (m_map.find(to) != m_map.end())
        return IoError::already_exists(to);
    auto made = make_folders_locked(parent_rel(to));
    if (!made.ok())
        return made;
    auto keys = keys_at_or_under_locked(from);
    for (auto const& key : keys) {
        auto target = std::string(to) + key.substr(from.size());
        if (keep_source) {
            m_map[target] = m_map.at(key);
            continue;
        }
        auto node = m_map.extract(key);
        node.key() = target;
        m_map.insert(std::move(node));
    }
    return {};
}

}

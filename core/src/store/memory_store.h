#pragma once

// A store kept in memory: an ordered map from the path text, exactly as
// given, to a file's bytes or a folder mark, behind one mutex. Meant for
// small content (the side-file holders before a project is open); listing
// walks the whole map.

#include "store/store.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class MemoryStore final : public Store {
public:
    MemoryStore() = default;

    PathKind kind(std::string_view path) const override;
    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override;
    IoResult<std::string> read(std::string_view path) const override;
    IoResult<void> write(std::string_view path, std::string_view bytes) const override;
    IoResult<void> create_dir_all(std::string_view path) const override;
    IoResult<void> rename(std::string_view from, std::string_view to) const override;
    IoResult<void> copy(std::string_view from, std::string_view to) const override;
    IoResult<void> remove(std::string_view path) const override;
    // Always nothing: a memory store keeps no times.
    std::optional<std::int64_t> modified(std::string_view path) const override;

    // Every key in key order, folders included; for tests and diagnostics.
    std::vector<std::string> keys() const;

private:
    struct Node {
        bool is_folder { false };
        std::string bytes;
    };
    using Map = std::map<std::string, Node, std::less<>>;

    IoResult<void> make_folders_locked(std::string_view path) const;
    std::vector<std::string> keys_at_or_under_locked(std::string_view path) const;
    IoResult<void> transfer(std::string_view from, std::string_view to, bool keep_source) const;

    mutable std::mutex m_mutex;
    mutable Map m_map;
};

}

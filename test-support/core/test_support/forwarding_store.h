#pragma once

// A Store that passes every call through to another store, for test
// doubles that change one or two operations (count them, fail them, run
// something first) and leave the rest as the real store does them. For
// programs that link tarnwick_core.

#include "store/store.h"

#include <utility>

namespace tarnwick::testing {

class ForwardingStore : public Store {
public:
    explicit ForwardingStore(StorePtr inner)
        : m_inner(std::move(inner))
    {
    }

    PathKind kind(std::string_view path) const override { return m_inner->kind(path); }
    IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override { return m_inner->list(folder); }
    IoResult<std::string> read(std::string_view path) const override { return m_inner->read(path); }
    IoResult<void> write(std::string_view path, std::string_view bytes) const override { return m_inner->write(path, bytes); }
    IoResult<void> create_dir_all(std::string_view path) const override { return m_inner->create_dir_all(path); }
    IoResult<void> rename(std::string_view from, std::string_view to) const override { return m_inner->rename(from, to); }
    IoResult<void> copy(std::string_view from, std::string_view to) const override { return m_inner->copy(from, to); }
    IoResult<void> remove(std::string_view path) const override { return m_inner->remove(path); }
    std::optional<std::int64_t> modified(std::string_view path) const override { return m_inner->modified(path); }
    IoResult<FolderRemoved> remove_empty_folder(std::string_view path) const override
    {
        return m_inner->remove_empty_folder(path);
    }
    std::optional<std::string> linked_file(std::string_view path) const override { return m_inner->linked_file(path); }
    std::optional<FolderStamp> settled_stamp(std::string_view folder) const override
    {
        return m_inner->settled_stamp(folder);
    }

protected:
    Store const& inner() const { return *m_inner; }

private:
    StorePtr m_inner;
};

}

#include "atomic_file.h"

#include "file_handle_linux.h"
#include "file_system.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace tarnwick::platform {

OsResult<AtomicFile> AtomicFile::create(std::string target, AtomicFileOptions const& options)
{
    auto folder = parent_path(target);
    for (std::uint64_t attempt = 0;; ++attempt) {
        auto temporary = join_path(folder, options.temporary_name(attempt));
        auto created = create_new_file(temporary, options.permissions);
        if (!created.ok() && created.error().code == EEXIST && options.taken == TakenName::Replace) {
            if (auto removed = remove_file(temporary); !removed.ok() && removed.error().code != ENOENT)
                return removed.error();
            // Taken again at once means another writer uses the same name
            // right now: that is a failure, not a leftover.
            created = create_new_file(temporary, options.permissions);
        }
        if (created.ok()) {
            int fd = created.value().release();
            return AtomicFile(std::move(target), std::move(temporary), fd, options.durability);
        }
        if (created.error().code != EEXIST || options.taken != TakenName::TryNext)
            return created.error();
    }
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : m_target(std::move(other.m_target))
    , m_temporary(std::move(other.m_temporary))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_durability(other.m_durability)
{
    other.m_temporary.clear();
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept
{
    if (this == &other)
        return *this;
    discard();
    m_target = std::move(other.m_target);
    m_temporary = std::exchange(other.m_temporary, std::string());
    m_fd = std::exchange(other.m_fd, -1);
    m_durability = other.m_durability;
    return *this;
}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty())
        (void)remove_file(m_temporary);
    m_temporary.clear();
}

OsResult<void> AtomicFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        return OsError { EBADF };
    return write_all(m_fd, bytes);
}

OsResult<void> AtomicFile::finish_content()
{
    if (m_fd < 0)
        return m_temporary.empty() ? OsResult<void>(OsError { EBADF }) : OsResult<void>();
    UniqueFd fd(std::exchange(m_fd, -1));
    if (m_durability == Durability::Flush && ::fsync(fd.get()) != 0) {
        auto error = last_os_error();
        discard();
        return error;
    }
    if (auto closed = fd.close(); !closed.ok()) {
        discard();
        return closed;
    }
    return {};
}

OsResult<void> AtomicFile::commit()
{
    if (auto finished = finish_content(); !finished.ok())
        return finished;
    if (auto renamed = rename_replacing(m_temporary, m_target); !renamed.ok()) {
        discard();
        return renamed;
    }
    m_temporary.clear();
    return {};
}

OsResult<void> AtomicFile::commit_without_replacing()
{
    if (auto finished = finish_content(); !finished.ok())
        return finished;
    auto renamed = rename_no_replace(m_temporary, m_target);
    if (!renamed.ok()) {
        if (renamed.error().code != EEXIST)
            discard();
        return renamed;
    }
    m_temporary.clear();
    return {};
}

OsResult<void> write_file_atomically(std::string const& target, std::string_view bytes, AtomicFileOptions const& options)
{
    auto file = AtomicFile::create(target, options);
    if (!file.ok())
        return file.error();
    if (auto written = file.value().write(bytes); !written.ok())
        return written;
    return file.value().commit();
}

}

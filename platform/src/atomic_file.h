#pragma once

// Replacing a file so that a reader sees the whole old content or the
// whole new one, never a mix: the new content goes to a temporary sibling
// (same folder, so the same file system) that is renamed over the target.
// Callers choose the sibling's name, what happens when that name is
// taken, how durable the result must be, and the new file's permissions:
//
// - the disk store: ".{name}.{pid}.{counter}.tmp", the next counter when
//   taken, not flushed (project files are many and rewritten often);
// - settings, agent configuration, the endpoint file: "." + name + "." +
//   32 hex digits of a random UUID, failing when taken, flushed, with the
//   old file's mode or 0600;
// - an export: ffmpeg writes the temporary file itself by its path, which
//   `AtomicFile` hands out before commit() puts it in place;
// - a record rewritten under one fixed sibling ("update.json.partial"):
//   TakenName::Replace clears what an interrupted run left there.
//
// The folder of the target must exist; nothing here creates folders.

#include "os_error.h"
#include "private_files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

enum class Durability {
    // The new content is flushed to the disk (fsync) before it takes the
    // target's place, so after a power cut the target holds the old or the
    // new content, whole. For settings, records and secrets.
    Flush,
    // Left to the system's cache: a crash soon after may still lose the new
    // content. For files that are rewritten often and can be rebuilt.
    NoFlush,
};

// What to do when something already is at the temporary name.
enum class TakenName {
    // Fail with EEXIST and leave it alone: it may be another writer's.
    Fail,
    // Ask `temporary_name` for the name of the next attempt.
    TryNext,
    // Remove it (a file or a link, never what a link leads to) and take the
    // name: a leftover of an earlier run under a fixed name.
    Replace,
};

struct AtomicFileOptions {
    Durability durability { Durability::Flush };
    // The temporary sibling's file name (no folder part) for attempt 0, 1, ...
    std::function<std::string(std::uint64_t attempt)> temporary_name;
    TakenName taken { TakenName::Fail };
    // Exact permission bits, and the owner where the process may hand the
    // file over, whatever the umask (0600 for secrets); absent: 0666 less
    // the umask, as any new file.
    std::optional<FilePermissions> permissions;
};

// A new content for `target`, being written. Dropped without commit(), it
// removes its temporary file and leaves the target as it was.
class AtomicFile {
public:
    // Creates the temporary sibling, empty, never through a link at its
    // name. Fails with the system's error; EEXIST when the name is taken
    // and `taken` is Fail.
    [[nodiscard]] static OsResult<AtomicFile> create(std::string target, AtomicFileOptions const& options);

    AtomicFile(AtomicFile&& other) noexcept;
    AtomicFile& operator=(AtomicFile&& other) noexcept;
    AtomicFile(AtomicFile const&) = delete;
    AtomicFile& operator=(AtomicFile const&) = delete;
    ~AtomicFile();

    std::string const& target() const { return m_target; }
    // Where the new content is until commit(); another program may write
    // it by this path.
    std::string const& temporary_path() const { return m_temporary; }

    // Appends `bytes` to the new content.
    [[nodiscard]] OsResult<void> write(std::string_view bytes);

    // Flushes (Durability::Flush), closes and renames the temporary file
    // over the target. On failure the target is untouched and the
    // temporary file is gone; either way the object is spent.
    [[nodiscard]] OsResult<void> commit();

    // As commit(), but never over something already at the target: then it
    // fails with EEXIST and keeps the new content (flushed and closed), so
    // that the caller can give another target to retarget() and try again.
    // For a file that takes a free name only once it is whole.
    [[nodiscard]] OsResult<void> commit_without_replacing();

    // The target a later commit puts the new content in place of.
    void retarget(std::string target) { m_target = std::move(target); }

private:
    AtomicFile(std::string target, std::string temporary, int fd, Durability durability)
        : m_target(std::move(target))
        , m_temporary(std::move(temporary))
        , m_fd(fd)
        , m_durability(durability)
    {
    }
    void discard();
    [[nodiscard]] OsResult<void> finish_content();

    std::string m_target;
    std::string m_temporary;
    int m_fd { -1 };
    Durability m_durability { Durability::Flush };
};

// All of it at once: create, write `bytes`, commit.
[[nodiscard]] OsResult<void> write_file_atomically(std::string const& target, std::string_view bytes,
    AtomicFileOptions const& options);

}

#pragma once

// What the project list keeps of each project between scans: its row and
// fingerprint, with a stamp (device, inode, size, change time) of every
// file the row was read from. A project none of whose files changed is
// listed from here, without reading its pages and timelines again.
//
// The change time is the kernel's (a program cannot set it), and a row is
// kept only when every file's change time lies well before the scan began:
// a file written during or just before the scan (whose change time the
// kernel's coarse clock might not tell from the scan's start) is read
// afresh next time.

#include "lib/project_status.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::shell {

struct FileStamp {
    std::string path;
    bool exists { false };
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    std::uint64_t size { 0 };
    std::int64_t changed_seconds { 0 };
    std::int64_t changed_nanoseconds { 0 };
    friend bool operator==(FileStamp const&, FileStamp const&) = default;
};

// The stamp of what `path` leads to (links followed); a missing file is a
// stamp too, so its appearance counts as a change.
[[nodiscard]] FileStamp stamp_of(std::string const& path);

struct CachedStatus {
    std::vector<FileStamp> stamps;
    // Without `activity`, which the marks give.
    ProjectInfo info;
    Fingerprint fingerprint;
};

class ProjectStatusCache {
public:
    // How long before a scan a file must have last changed to be trusted.
    explicit ProjectStatusCache(std::chrono::milliseconds settle = std::chrono::seconds(1))
        : m_settle(settle)
    {
    }

    // The row of `root` when every file it was read from is as it was.
    [[nodiscard]] CachedStatus const* unchanged(std::string const& root) const;
    // Keeps the row unless a file changed within the settle time before
    // `scan_start` (ms since 1970).
    void keep(std::string const& root, CachedStatus status, std::uint64_t scan_start);
    void forget(std::string const& root);

private:
    std::chrono::milliseconds m_settle;
    std::map<std::string, CachedStatus> m_rows;
};

}

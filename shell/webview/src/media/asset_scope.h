#pragma once

// The folders whose files the window may load as media. It starts empty,
// grows by one folder (with everything below it) for each project opened,
// and never shrinks. Shared between the shell, which adds folders, and the
// media server's threads, which ask.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::webview {

class AssetScope {
public:
    // `folder` is absolute; it is resolved through its links first, so a
    // folder reached through a link allows the files it really holds.
    void allow(std::string const& folder);

    // True when `canonical_path` (absolute, without links, "." or "..") is
    // an allowed folder or lies below one.
    [[nodiscard]] bool allows(std::string_view canonical_path) const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_folders;
};

}

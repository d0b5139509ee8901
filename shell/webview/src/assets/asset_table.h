#pragma once

// The built front end, compiled into the executable by the pack_assets build
// step: every file under its URL path, stored as a Brotli stream, with the
// script hashes the content-security policy lists. Each executable links
// one generated table and reaches it through the function named when the
// table was generated.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::webview {

struct AssetEntry {
    // The URL path with its leading "/".
    std::string_view key;
    std::size_t offset;
    std::size_t stored_size;
    std::size_t size;
    std::string_view content_type;
};

struct PageScripts {
    std::string_view page;
    // One hash source per inline script of the page, in document order.
    std::span<std::string_view const> hashes;
};

class AssetTable {
public:
    // `entries` and `pages` are sorted by key; the generator writes them so.
    AssetTable(std::span<AssetEntry const> entries, std::string_view blob, std::span<std::string_view const> file_script_hashes,
        std::span<PageScripts const> pages)
        : m_entries(entries)
        , m_blob(blob)
        , m_file_script_hashes(file_script_hashes)
        , m_pages(pages)
    {
    }

    // Exact match only: no leading-"/" fixing, no case folding, no index
    // page for a folder. Null when the key is not in the table.
    [[nodiscard]] AssetEntry const* find(std::string_view key) const;

    // The served bytes of an entry; none when its stored stream is damaged.
    [[nodiscard]] std::optional<std::string> unpack(AssetEntry const& entry) const;

    // The hash sources a page adds to script-src: those of every script
    // file of the table, then those of the page's own inline scripts.
    [[nodiscard]] std::vector<std::string_view> script_hashes(std::string_view page) const;

    std::span<AssetEntry const> entries() const { return m_entries; }

private:
    std::span<AssetEntry const> m_entries;
    std::string_view m_blob;
    std::span<std::string_view const> m_file_script_hashes;
    std::span<PageScripts const> m_pages;
};

}

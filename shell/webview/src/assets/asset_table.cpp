#include "assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

namespace tarnwick::webview {

AssetEntry const* AssetTable::find(std::string_view key) const
{
    auto const found = std::lower_bound(m_entries.begin(), m_entries.end(), key, [](AssetEntry const& entry, std::string_view wanted) { return entry.key < wanted; });
    if (found == m_entries.end() || found->key != key)
        return nullptr;
    return &*found;
}

std::optional<std::string> AssetTable::unpack(AssetEntry const& entry) const
{
    if (entry.offset + entry.stored_size > m_blob.size())
        return std::nullopt;
    std::string out(entry.size, '\0');
    std::size_t size = out.size();
    auto const* stored = reinterpret_cast<uint8_t const*>(m_blob.data() + entry.offset);
    // A zero-length output buffer is refused by the decoder even for an empty stream.
    uint8_t empty_sink = 0;
    uint8_t* sink = out.empty() ? &empty_sink : reinterpret_cast<uint8_t*>(out.data());
    if (out.empty())
        size = 1;
    if (BrotliDecoderDecompress(entry.stored_size, stored, &size, sink) != BROTLI_DECODER_RESULT_SUCCESS || size != entry.size)
        return std::nullopt;
    return out;
}

std::vector<std::string_view> AssetTable::script_hashes(std::string_view page) const
{
    std::vector<std::string_view> hashes(m_file_script_hashes.begin(), m_file_script_hashes.end());
    auto const found = std::find_if(m_pages.begin(), m_pages.end(), [&](PageScripts const& scripts) { return scripts.page == page; });
    if (found != m_pages.end())
        hashes.insert(hashes.end(), found->hashes.begin(), found->hashes.end());
    return hashes;
}

}

/*
 * Compares entries for folder listings, search hits and data folder pages, each by a coarse rank
 * first and a name or path second. The predicates lower-case names at every comparison;
 * sort_listing applies the same order as listing_order but computes its keys once, so a change to
 * one must be made in both.
 */
#include "project/orders.h"

#include "paths/paths.h"
#include "project/unicode_lower.h"

#include <algorithm>

namespace tarnwick {

namespace {

// The listing key without the name: archive last, files after the rest.
int listing_rank(Entry const& entry)
{
    // The whole path is compared, so a folder "a/.archive" ranks 0 like other folders.
    if (entry.path == archive_folder)
        return 2;
    return entry.kind == EntryKind::File ? 1 : 0;
}

}

bool listing_order(Entry const& a, Entry const& b)
{
    int rank_a = listing_rank(a);
    int rank_b = listing_rank(b);
    if (rank_a != rank_b)
        return rank_a < rank_b;
    return unicode_lower(a.name) < unicode_lower(b.name);
}

void sort_listing(std::vector<Entry>& entries)
{
    struct Key {
        int rank;
        std::string lower;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        keys.push_back({ listing_rank(entries[i]), unicode_lower(entries[i].name), i });
    // Files "b.md" and "a.md" around a folder "Z" give keys (1, "b.md", 0), (0, "z", 1) and (1,
    // "a.md", 2), which sort to the indexes 1, 2, 0.
    std::stable_sort(keys.begin(), keys.end(), [](Key const& a, Key const& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return a.lower < b.lower;
    });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (auto const& key : keys)
        sorted.push_back(std::move(entries[key.index]));
    entries = std::move(sorted);
}

bool SearchHitOrder::operator()(Entry const& a, Entry const& b) const
{
    bool starts_a = unicode_lower(a.name).starts_with(m_query);
    bool starts_b = unicode_lower(b.name).starts_with(m_query);
    if (starts_a != starts_b)
        return starts_a;
    return a.path < b.path;
}

std::size_t PageOrder::position(std::string_view name) const
{
    // An unlisted name yields the list's size, one past the last listed position: with pages "b",
    // "a", the name "c" gets 2.
    auto it = std::find(m_pages.begin(), m_pages.end(), name);
    return static_cast<std::size_t>(it - m_pages.begin());
}

bool PageOrder::operator()(Entry const& a, Entry const& b) const
{
    auto position_a = position(a.name);
    auto position_b = position(b.name);
    if (position_a != position_b)
        return position_a < position_b;
    return unicode_lower(a.name) < unicode_lower(b.name);
}

}

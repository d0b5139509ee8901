#pragma once

// The orders people see entries in. Each predicate tells whether one entry
// goes before another in a stable sort; entries neither of which goes first
// keep their order. Names compare by their full Unicode lower-case form,
// byte by byte.

#include "project/entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// A folder listing: the top-level ".archive" (exactly so spelled) last, then
// everything but files before files, then by lower-case name.
[[nodiscard]] bool listing_order(Entry const& a, Entry const& b);

// Sorts a listing by `listing_order`, lower-casing each name once.
void sort_listing(std::vector<Entry>& entries);

// Search hits for a query already trimmed and lower-cased: names whose
// lower-case form starts with the query first, then by path bytes.
class SearchHitOrder {
public:
    explicit SearchHitOrder(std::string query)
        : m_query(std::move(query))
    {
    }
    [[nodiscard]] bool operator()(Entry const& a, Entry const& b) const;

private:
    std::string m_query;
};

// Pages of the data folder: by the first position of the name in the
// manifest's page list (unlisted names after all listed ones), then by
// lower-case name.
class PageOrder {
public:
    explicit PageOrder(std::vector<std::string> pages)
        : m_pages(std::move(pages))
    {
    }
    [[nodiscard]] bool operator()(Entry const& a, Entry const& b) const;

private:
    std::size_t position(std::string_view name) const;
    std::vector<std::string> m_pages;
};

}

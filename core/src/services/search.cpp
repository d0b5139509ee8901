#include "services/search.h"

#include "project/unicode_lower.h"
#include "util/white_space.h"

#include <algorithm>
#include <string>
#include <utility>

namespace tarnwick {

Result<std::vector<Entry>> search_files(ProjectState& state, std::string_view query,
    IncludeHidden include_hidden, IncludeArchive include_archive)
{
    auto needle = unicode_lower(trim_white_space(query));
    if (needle.empty())
        return std::vector<Entry> {};
    auto walked = walk_files(state, "", unlimited_levels, include_hidden, include_archive);
    if (!walked.ok())
        return walked.error();

    // The walk answers in path order, so a stable partition into "starts
    // with the query" and "only contains it" is the whole hit order, with
    // each name lower-cased once.
    std::vector<Entry> starting;
    std::vector<Entry> containing;
    for (auto& entry : walked.value()) {
        auto name = unicode_lower(entry.name);
        auto at = name.find(needle);
        if (at == std::string::npos)
            continue;
        (at == 0 ? starting : containing).push_back(std::move(entry));
    }
    std::vector<Entry> hits = std::move(starting);
    for (auto& entry : containing) {
        if (hits.size() >= search_hit_limit)
            break;
        hits.push_back(std::move(entry));
    }
    if (hits.size() > search_hit_limit)
        hits.resize(search_hit_limit);
    return hits;
}

}

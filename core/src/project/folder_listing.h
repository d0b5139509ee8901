#pragma once

// Listing one folder of the open project the way the files panel shows it.

#include "error/core_error.h"
#include "project/entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

// The normalised path of an existing file or folder ("" for the project
// folder), or Path or Missing.
[[nodiscard]] Result<std::string> resolve_existing(ProjectState& state, std::string_view path);

// The normalised path of an existing folder ("" for the project folder), or
// Path, Missing or NotFolder.
[[nodiscard]] Result<std::string> resolve_folder(ProjectState& state, std::string_view path);

// The folder's entries in listing order, with review marks. Takes the
// reviews lock only to copy the baseline paths, so it must not be called
// while the caller holds that lock. Fails as resolve_folder does, or with
// the store's Io failure.
[[nodiscard]] Result<std::vector<Entry>> list_folder(ProjectState& state, std::string_view path);

// The paths that have review baselines, in ascending byte order, after
// lock_reviews has dropped those whose file is gone.
[[nodiscard]] std::vector<std::string> review_paths(ProjectState& state);

enum class ListingOrder {
    // The files panel's order (sort_listing).
    Shown,
    // The store's order, for callers that sort the entries themselves.
    Any,
};

// list_folder of a folder already resolved, with its type and the review
// paths known: a walk lists many folders against one copy of the marks.
[[nodiscard]] Result<std::vector<Entry>> list_resolved_folder(ProjectState& state, std::string const& folder,
    TypedFolder typed, std::vector<std::string> const& review_paths, ListingOrder order = ListingOrder::Shown);

}

#include "project/text_files.h"

#include "json/json.h"
#include "paths/paths.h"
#include "project/project.h"
#include "project/project_write.h"
#include "project/saved_file.h"
#include "util/utf8.h"

#include <cstdint>
#include <utility>

namespace tarnwick {

namespace {

// The size the parent folder's listing gives the file. The store has no
// size query of its own, and reading a large video only to refuse it would
// cost its whole length in memory and time.
std::optional<std::uint64_t> listed_size(Store const& store, std::string const& path)
{
    auto entries = store.list(parent_rel(path));
    if (!entries.ok())
        return std::nullopt;
    auto name = file_name_of(path);
    for (auto const& entry : entries.value()) {
        if (entry.is_file && entry.name == name)
            return entry.size;
    }
    return std::nullopt;
}

}

Result<std::string> read_text(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    Store const& store = *state.store;
    if (store.kind(target) != PathKind::File)
        return CoreError::missing(target);
    if (auto size = listed_size(store, target); size && *size > text_read_limit)
        return CoreError::too_large(*size, text_read_limit, target);
    auto bytes = store.read(target);
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    // The file may have grown between the listing and the read.
    if (bytes.value().size() > text_read_limit)
        return CoreError::too_large(bytes.value().size(), text_read_limit, target);
    return utf8::lossy(bytes.value());
}

Result<std::optional<std::string>> read_review_baseline(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const key = review_path(*state.store, normalized.value());
    auto guard = lock_reviews(state);
    auto found = guard.baselines().find(key);
    if (found == guard.baselines().end())
        return std::optional<std::string> {};
    return std::optional<std::string> { found->second };
}

Result<void> keep_changes(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    auto const key = review_path(*state.store, target);
    // The plain lock: keeping the change of a file deleted meanwhile still
    // forgets its baseline instead of refusing. The path is claimed, so an
    // agent write of it in progress finishes first.
    auto guard = lock_saved_for(*state.reviews, key);
    if (!guard.baselines().contains(key))
        return CoreError::no_review(target);
    remove_baseline(guard, key);
    return {};
}

Result<void> revert_changes(ProjectState& state, std::string_view path)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    auto const key = review_path(*state.store, target);
    // The path is claimed across the write so no agent write of the same
    // file can land between the restored text and the forgotten baseline.
    auto guard = lock_reviews_for(state, key);
    auto found = guard.baselines().find(key);
    if (found == guard.baselines().end())
        return CoreError::no_review(target);
    std::string baseline = found->second;
    auto written = guard.unlocked([&] { return write_project_file(state, target, baseline); });
    if (!written.ok())
        return written.error();
    remove_baseline(guard, key);
    return {};
}

}

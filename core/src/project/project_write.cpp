#include "project/project_write.h"

#include "paths/paths.h"
#include "project/entry.h"
#include "project/project.h"
#include "project/saved_file.h"
#include "util/utf8.h"

#include <optional>

namespace tarnwick {

namespace {

// The size the store lists for the file, or none when the listing does not
// say (then the read below still enforces the limit).
std::optional<std::uint64_t> listed_size(Store const& store, std::string_view path)
{
    auto entries = store.list(parent_rel(path));
    if (!entries.ok())
        return std::nullopt;
    auto name = file_name_of(path);
    for (auto const& entry : entries.value()) {
        if (entry.name == name && entry.is_file)
            return entry.size;
    }
    return std::nullopt;
}

bool is_utf8(std::string_view bytes)
{
    // A lossy decode changes exactly the texts that are not valid UTF-8.
    return utf8::is_valid(bytes);
}

// The previous text of a file an agent is about to change.
Result<std::string> read_previous_text(Store const& store, std::string const& path)
{
    if (auto size = listed_size(store, path); size && *size > text_read_limit)
        return CoreError::too_large(*size, text_read_limit, path);
    auto bytes = store.read(path);
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    if (bytes.value().size() > text_read_limit)
        return CoreError::too_large(bytes.value().size(), text_read_limit, path);
    if (!is_utf8(bytes.value()))
        return CoreError::not_text(path);
    return std::move(bytes).value();
}

}

Result<std::string> write_project_file(ProjectState& state, std::string_view path, std::string_view bytes)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    if (target == archive_folder)
        return CoreError::archive_root();
    if (target.empty())
        return CoreError::project_root();
    if (auto allowed = check_not_archive(target); !allowed.ok())
        return allowed.error();
    if (file_name_of(target) == "metadata.json") {
        auto kind = folder_kind(*state.store, parent_rel(target));
        if (kind == FolderKind::Recording)
            return CoreError::recording_own_file(target);
        if (kind == FolderKind::Timeline)
            return CoreError::timeline_own_file(target);
    }
    if (state.store->kind(target) == PathKind::Folder)
        return CoreError::exists(target);
    if (auto written = state.store->write(target, bytes); !written.ok())
        return io_error_to_core(written.error());
    return target;
}

std::string review_path(Store const& store, std::string const& path)
{
    if (auto file = store.linked_file(path))
        return std::move(*file);
    return path;
}

Result<std::string> write_without_review(ProjectState& state, std::string_view path, std::string_view bytes)
{
    auto written = write_project_file(state, path, bytes);
    if (!written.ok())
        return written;
    // Claimed, so that it cannot fall between an agent write's baseline
    // and that write's own text.
    auto const key = review_path(*state.store, written.value());
    auto guard = lock_saved_for(*state.reviews, key);
    auto const& baselines = guard.baselines();
    auto it = baselines.find(key);
    if (it != baselines.end() && it->second == bytes)
        remove_baseline(guard, key);
    return written;
}

Result<AgentWrite> agent_write_text(ProjectState& state, std::string_view path, std::string_view text)
{
    auto normalized = normalize_rel_path(path);
    if (!normalized.ok())
        return CoreError(normalized.error());
    auto const& target = normalized.value();
    auto const key = review_path(*state.store, target);

    // The path stays claimed to the end, so no other write, keep or revert
    // of it comes between the lookup, the write and the baseline change;
    // the lock itself is let go for the file's own reading and writing.
    auto guard = lock_reviews_for(state, key);
    std::optional<std::string> baseline;
    if (auto it = guard.baselines().find(key); it != guard.baselines().end())
        baseline = it->second;

    std::optional<std::string> previous;
    if (!baseline) {
        auto read = guard.unlocked([&]() -> Result<std::optional<std::string>> {
            if (state.store->kind(target) != PathKind::File)
                return std::optional<std::string> {};
            auto text = read_previous_text(*state.store, target);
            if (!text.ok())
                return text.error();
            return std::optional<std::string> { std::move(text).value() };
        });
        if (!read.ok())
            return read.error();
        previous = std::move(read).value();
    }

    // The text being replaced is saved as the baseline before the write
    // (set_baseline returns once it is in the side file), so that a crash
    // between the two never leaves the agent's text without the person's
    // to get back; a write that fails takes the baseline away.
    bool const new_baseline = !baseline && previous && *previous != text;
    if (new_baseline)
        set_baseline(guard, key, *previous);

    auto written = guard.unlocked([&] { return write_project_file(state, target, text); });
    if (!written.ok()) {
        if (new_baseline)
            remove_baseline(guard, key);
        return written.error();
    }

    if (baseline) {
        if (*baseline == text) {
            remove_baseline(guard, key);
            return AgentWrite { target, false };
        }
        return AgentWrite { target, true };
    }
    if (new_baseline)
        return AgentWrite { target, true };
    return AgentWrite { target, false };
}

}

#include "requests/archive_requests.h"

#include "paths/paths.h"
#include "project/folder_listing.h"
#include "project/move_entry.h"
#include "project/outside_archive.h"
#include "project/project.h"
#include "requests/answer.h"

#include <utility>

namespace tarnwick {

namespace {

Result<std::uint64_t> count_existing(Store const& store, std::string const& path, PathKind kind)
{
    if (kind != PathKind::Folder)
        return std::uint64_t { 1 };
    std::uint64_t total = (path.empty() || path == archive_folder) ? 0 : 1;
    auto entries = store.list(path);
    if (!entries.ok())
        return io_error_to_core(entries.error());
    for (auto const& entry : entries.value()) {
        auto child = join_rel(path, entry.name);
        auto counted = count_existing(store, child, entry.is_file ? PathKind::File : store.kind(child));
        if (!counted.ok())
            return counted;
        total += counted.value();
    }
    return total;
}

}

Result<std::uint64_t> count_entries(ProjectState& state, std::string_view requested)
{
    auto path = resolve_existing(state, requested);
    if (!path.ok())
        return path.error();
    return count_existing(*state.store, path.value(), state.store->kind(path.value()));
}

Result<std::string> archive_requested(ProjectState& state, std::string_view requested)
{
    auto path = resolve_existing(state, requested);
    if (!path.ok())
        return path.error();
    if (path.value().empty())
        return CoreError::project_root();
    if (path.value() == archive_folder)
        return CoreError::archive_root();
    if (is_inside_archive(path.value()))
        return CoreError::already_archived(path.value());
    return archive_entry(state, path.value());
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Archive request)
{
    return answer(archive_requested(state, request.path));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Restore request)
{
    auto path = resolve_existing(state, request.path);
    if (!path.ok())
        return path.error();
    if (!is_inside_archive(path.value()))
        return CoreError::not_archived(path.value());
    auto place = std::string_view(path.value()).substr(archive_folder.size() + 1);
    if (auto allowed = check_outside_archive(place); !allowed.ok())
        return allowed.error();
    return answer(restore_entry(state, path.value()));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::DeletePermanently request)
{
    auto path = resolve_existing(state, request.path);
    if (!path.ok())
        return path.error();
    if (path.value() == archive_folder)
        return CoreError::archive_root();
    if (!is_inside_archive(path.value()))
        return CoreError::not_archived(path.value());
    return answer(delete_permanently(state, path.value()));
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::EmptyArchive)
{
    // A file where the archive folder belongs is no archive to empty.
    if (state.store->kind(archive_folder) != PathKind::Folder)
        return json::Value(std::uint64_t { 0 });
    // Counted first, under the lock the emptying holds, so the answer is
    // what went even while something else is being archived.
    std::uint64_t count = 0;
    auto emptied = empty_archive(state, [&]() -> Result<void> {
        auto counted = count_entries(state, archive_folder);
        if (!counted.ok())
            return counted.error();
        count = counted.value();
        return {};
    });
    if (!emptied.ok())
        return emptied.error();
    return json::Value(count);
}

Result<json::Value> handle(ProjectState& state, ProjectRequest::Count request)
{
    return answer(count_entries(state, request.path));
}

}

#pragma once

// Archiving, restoring, deleting for good and counting. Nothing in a project
// is deleted in one step: an item first moves to the same place inside
// ".archive", and only what is there can be removed.

#include "error/core_error.h"
#include "json/json.h"
#include "wire/project_request.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

// The number of files and folders at and under `path`: a file 1, a folder 1
// plus its contents, except that the project folder and ".archive" count
// only their contents. Hidden entries count. Fails with Path, Missing, or Io
// from the first listing that fails. Takes no lock.
[[nodiscard]] Result<std::uint64_t> count_entries(ProjectState& state, std::string_view path);

// Moves the item at the requested path into the archive and answers the
// path it has there. Refuses Path, Missing, ProjectRoot, ArchiveRoot and
// AlreadyArchived (anything inside ".archive") before anything moves;
// then fails as archive_entry does.
[[nodiscard]] Result<std::string> archive_requested(ProjectState& state, std::string_view path);
// The path inside the archive as a string.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Archive request);
// The restored path as a string.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Restore request);
// null.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::DeletePermanently request);
// The number of files and folders removed.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::EmptyArchive request);
// The number of files and folders at and under the path.
[[nodiscard]] Result<json::Value> handle(ProjectState& state, ProjectRequest::Count request);

}

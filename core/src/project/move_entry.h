#pragma once

// Moving items of a project around while keeping what hangs off their paths
// (undo histories, review baselines) and the archive tidy.

#include "error/core_error.h"
#include "project/project.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tarnwick {

class SavedGuard;

using Histories = std::map<std::string, std::shared_ptr<EditHistory>>;

// True when `key` equals `path` or lies below it; everything is under the
// root ("").
[[nodiscard]] bool is_at_or_under(std::string_view key, std::string_view path);

// Moves `source` to `target` and answers where it ended up. The target's
// parent is made when missing. Two folders merge child by child under the
// same rule; otherwise a taken target name gets the first free numbered form
// ("b 2.md"), so nothing is ever replaced. After a merge the source folder is
// removed only when nothing at all is left in it (links a listing hides
// keep it). Fails with NotFolder (the target's parent is a file), IntoItself
// (the target lies inside the source) or Io (the store's message); a merge
// that fails half-way leaves the children moved so far where they went.
[[nodiscard]] Result<std::string> move_merging(ProjectState& state, std::string_view source, std::string_view target);

// Removes `path` and then each parent above it while they are empty folders
// inside ".archive" (".archive" itself stays; a path outside the archive is
// left alone). Fails with Io at the first store failure.
[[nodiscard]] Result<void> prune_archive_parents(ProjectState& state, std::string_view path);

// Drops the histories at or under `path` whose key is no longer a timeline
// folder. The caller holds the histories mutex.
void forget_histories_under(ProjectState& state, Histories& histories, std::string_view path);

// Carries the histories at or under `from` over to `to` (from/a becomes
// to/a), after dropping those that were kept at or under `to`. The caller
// holds the histories mutex.
void rekey_histories(Histories& histories, std::string_view from, std::string_view to);

// Carries the review baselines at or under `from` over to `to`, replacing any
// baseline already kept under the new key, and rewrites the side file when
// any moved. `guard` is the reviews holder's lock.
void rekey_baselines(SavedGuard& guard, std::string_view from, std::string_view to);

// The path itself when it lies outside the archive: where `path` goes when
// archived (".archive/" and the path).
[[nodiscard]] std::string archived_path(std::string_view path);

// The moves of the rename, move, archive, restore and delete requests, each
// with its bookkeeping, in the lock order of a project: the histories mutex
// over the store change and the history update, then, released, the reviews
// side file's lock. The requests check their arguments before calling these.

// Store::rename (refusing any existing target) with histories and review
// baselines following. Fails with Io.
[[nodiscard]] Result<void> rename_carrying(ProjectState& state, std::string_view from, std::string_view to);

// Moves `path` into the archive and answers where it went; drops the
// histories that no longer name a timeline and the review baselines of what
// was archived.
[[nodiscard]] Result<std::string> archive_entry(ProjectState& state, std::string_view path);

// Moves an archived path (".archive/rest") back to "rest" and answers where
// it went; prunes the archive folders it left empty.
[[nodiscard]] Result<std::string> restore_entry(ProjectState& state, std::string_view archived);

// Removes the path for good and prunes the archive folders left empty.
[[nodiscard]] Result<void> delete_permanently(ProjectState& state, std::string_view path);

// Removes every entry of ".archive" (the folder itself stays). `first`,
// when given, runs under the same lock before anything is removed (to
// count what goes, with no archiving in between); its failure stops the
// emptying.
[[nodiscard]] Result<void> empty_archive(ProjectState& state, std::function<Result<void>()> const& first = {});

}

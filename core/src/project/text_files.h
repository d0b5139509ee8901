#pragma once

// Reading project files as text, and the person's review of the agent's
// text changes: the baseline before the change, keeping it, reverting it.

#include "error/core_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

class ProjectState;

// The file's text, invalid UTF-8 replaced by U+FFFD. Path; Missing for a
// missing path and for a folder; TooLarge for a file over text_read_limit,
// told from the listed size before any of it is read; the store's Io
// failure. Takes no lock.
[[nodiscard]] Result<std::string> read_text(ProjectState& state, std::string_view path);

// The text the file had before the agent's unreviewed changes, or none.
// Stale baselines (their file gone) are dropped first. Fails only with Path.
[[nodiscard]] Result<std::optional<std::string>> read_review_baseline(ProjectState& state, std::string_view path);

// Forgets the baseline and leaves the agent's text in the file. Path, or
// NoReview when the path has no baseline.
[[nodiscard]] Result<void> keep_changes(ProjectState& state, std::string_view path);

// Writes the baseline back into the file, then forgets it. Path, NoReview,
// or the write's refusal, in which case the baseline stays for another try.
[[nodiscard]] Result<void> revert_changes(ProjectState& state, std::string_view path);

}

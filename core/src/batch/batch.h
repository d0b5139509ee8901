#pragma once

// Adding whole scenes, with their parts' media and trims, as one change:
// the media are brought in first, the timeline is saved once, and one undo
// takes the whole batch back. Either every scene is added or none is.

#include "error/core_error.h"
#include "project/project.h"
#include "timeline/timeline.h"
#include "timeline/timeline_op.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct OptionSource {
    // What import_media_source brings in.
    std::string source;
    // Its label, prompt and model go to the new option; its path is unused.
    NewOption option;
};

struct BatchPart {
    std::optional<double> trim_start;
    std::vector<OptionSource> options;
};

struct BatchScene {
    // Matched by position with the parts of `scene`.
    std::vector<BatchPart> parts;
    TimelineOp::AddScene scene;
};

struct PlannedScene {
    std::string scene_id;
    std::vector<std::string> part_ids;

    friend bool operator==(PlannedScene const&, PlannedScene const&) = default;
};

struct BatchDone {
    Timeline timeline;
    std::vector<std::string> scene_ids;
};

struct BatchError {
    // The failing item's position, counted from 0, when one is to blame.
    std::optional<std::size_t> item;
    CoreError error;
};

template<typename T>
using BatchResult = Expected<T, BatchError>;

// The project paths of the imported files: by item, part position, then
// option position.
using ImportedPaths = std::vector<std::vector<std::vector<std::string>>>;

// Applies every item to `timeline` in place: the scene, then (only when
// `imported` is given) each part's options with their imported paths, the
// first becoming the selection, then its trimStart. Fails with the item's
// position and the refusal as CoreError::TimelineEditFailed.
[[nodiscard]] BatchResult<std::vector<PlannedScene>> plan_batch(Timeline& timeline,
    std::vector<BatchScene> const& items, ImportedPaths const* imported);

struct CommittedBatch {
    Timeline timeline;
    std::vector<PlannedScene> planned;
};

// Under the histories mutex: loads the timeline as it is now, applies the
// items with their imported paths, refuses to go on when files were
// imported and the new ids differ from `planned` ("the timeline changed
// while the batch was being prepared; try again"), saves once and
// remembers one undo step.
[[nodiscard]] BatchResult<CommittedBatch> commit_batch(Project const& project, std::string_view timeline_path,
    std::vector<BatchScene> const& items, ImportedPaths const& imported, std::vector<PlannedScene> const& planned);

// Removes each file, and its folder when that is left empty; never fails.
void remove_created_files(Project const& project, std::vector<std::string> const& paths);

// Plans on a copy, imports every source into its part's media folder
// without holding the histories mutex, then commits. On any failure the
// files this batch created are removed and the timeline is untouched.
[[nodiscard]] BatchResult<BatchDone> run_batch(Project const& project, std::string_view timeline_path,
    std::vector<BatchScene> const& items);

}

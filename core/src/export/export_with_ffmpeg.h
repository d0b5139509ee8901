#pragma once

// Rendering a timeline into one MP4 file with ffmpeg: 1920 by 1080 at 30
// frames a second, written to the Exports folder beside the timeline.

#include "export/export_error.h"
#include "export/run_render.h"
#include "project/project.h"
#include "store/store.h"
#include "timeline/timeline.h"

#include <string>
#include <string_view>

namespace tarnwick {

// Exports the timeline at `timeline_path` (its folder or its
// metadata.json) and answers the new file's project path. Blocks until
// ffmpeg has ended; `progress` gets fractions while it runs and exactly 1
// once after it succeeded, never anything after a failure. Every file the
// film plays is checked before ffmpeg is looked for. ffmpeg renders into a
// hidden sibling of the answered file, which takes its place only after a
// successful render: a failure leaves no export behind, whole or partial.
[[nodiscard]] ExportResult<std::string> export_with_ffmpeg(Project const& project, std::string_view timeline_path,
    ExportProgressCallback const& progress);

// The same for a timeline already loaded from the folder `folder_key` of
// the project whose canonical root is `root` and whose store is `store`.
[[nodiscard]] ExportResult<std::string> export_timeline(std::string_view root, Store const& store,
    std::string_view folder_key, Timeline const& timeline, ExportProgressCallback const& progress);

}

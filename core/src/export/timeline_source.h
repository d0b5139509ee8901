#pragma once

// Finding and reading the timeline an export renders.
//
// FIXME: these follow the timeline folder rules of the edit history's
// `timeline_folder` and `load_timeline`; call those instead once they exist.

#include "error/core_error.h"
#include "store/store.h"
#include "timeline/timeline.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The timeline folder key of a request path (a folder or its
// metadata.json). Fails with CoreError::Path, Missing (the key) or
// NotTimeline (the key).
[[nodiscard]] Result<std::string> export_timeline_key(Store const& store, std::string_view request_path);

// The timeline in the folder `key`, upgraded and normalised. Fails with
// CoreError::Io when the file cannot be read, TimelineLoadFailed when it is
// not a timeline this program reads.
[[nodiscard]] Result<Timeline> load_export_timeline(Store const& store, std::string_view key);

}

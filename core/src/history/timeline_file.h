#pragma once

// Finding, reading and writing the one file a timeline lives in. None of
// these take a lock: the store replaces a file whole, so a plain load sees
// either the old or the new timeline.

#include "error/core_error.h"
#include "project/project.h"
#include "store/store.h"
#include "timeline/timeline.h"

#include <string>
#include <string_view>

namespace tarnwick {

// The timeline folder key of a request path (the folder, or its
// metadata.json, with either separator): the normalised path without a
// trailing "metadata.json"; "" is the project root. Letter case is kept.
// Fails with CoreError::Path (refused by the path rules), Missing (the key)
// or NotTimeline (the key: a plain folder, or a file that is not of type
// "timeline").
[[nodiscard]] Result<std::string> timeline_folder(Store const& store, std::string_view request_path);
[[nodiscard]] Result<std::string> timeline_folder(Project const& project, std::string_view request_path);
// The same, answered from the project's kept reads when the file holds the
// bytes of one, which spares reading a long file as JSON.
[[nodiscard]] Result<std::string> timeline_folder(ProjectState& state, std::string_view request_path);

// "metadata.json" for the root key, else "{key}/metadata.json".
[[nodiscard]] std::string timeline_file_path(std::string_view key);

// The timeline of a request path, upgraded and normalised. Fails as
// timeline_folder does, with CoreError::Io when the file cannot be read and
// TimelineLoadFailed when it is not a timeline this program reads.
[[nodiscard]] Result<Timeline> load_timeline(Store const& store, std::string_view request_path);
[[nodiscard]] Result<Timeline> load_timeline(Project const& project, std::string_view request_path);

struct OpenedTimeline {
    // As timeline_folder gives it.
    std::string key;
    Timeline timeline;
};

// timeline_folder and load_timeline_at in one read of the file. Fails as
// load_timeline does.
[[nodiscard]] Result<OpenedTimeline> open_timeline(Store const& store, std::string_view request_path);

struct TimelineToChange {
    // As timeline_folder gives it.
    std::string key;
    Timeline timeline;
    // The file's bytes it was read from.
    std::string bytes;
};

// open_timeline for a change that is saved after: the project's kept read
// taken out when the file holds its bytes (moved, or copied while a reader
// still has it; either costs far less than parsing), else the file parsed.
// Nothing is kept until the save keeps what it writes, or keep_unchanged
// puts back what a refused change left alone. Fails as open_timeline does.
[[nodiscard]] Result<TimelineToChange> open_timeline_to_change(ProjectState& state, std::string_view request_path);
void keep_unchanged(ProjectState& state, TimelineToChange opened);

struct KeptTimeline {
    // As timeline_folder gives it.
    std::string key;
    SharedTimeline timeline;
};

// open_timeline through the project's kept reads: the file is read every
// time, and only a file that holds other bytes than at the last read of
// the key is parsed again. Fails as open_timeline does.
[[nodiscard]] Result<KeptTimeline> open_kept_timeline(ProjectState& state, std::string_view request_path);

// The timeline in the folder `key` that timeline_folder gave, without
// resolving it again. Fails with CoreError::Io or TimelineLoadFailed.
[[nodiscard]] Result<Timeline> load_timeline_at(Store const& store, std::string_view key);

// Writes the document text to the key's file (replacing it whole). Fails
// with CoreError::Io; the previous file then stays as it was. The saved
// timeline is kept as the project's last read of the file, beside the
// bytes written, so the next open_kept_timeline of the unchanged file
// takes it without parsing. What is kept is what reading those bytes
// gives (make_read_back_form); a timeline whose text only a read can tell
// is not kept, and the next read parses it.
[[nodiscard]] Result<void> save_timeline(ProjectState& state, std::string_view key, Timeline const& timeline);

}

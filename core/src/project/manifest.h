#pragma once

// tarnwick/project.json: the title, group, page order and marks of a
// project, and every key this program does not know, kept as read.

#include "error/core_error.h"
#include "json/json.h"
#include "json/record.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

struct Manifest {
    std::optional<std::string> title;
    std::optional<std::string> group;
    // Names of page files in the data folder, in the order shown.
    std::vector<std::string> pages;
    bool pinned { false };
    bool done { false };
    // Unknown top-level keys in ascending byte order, values in the generic
    // form; written back after the known keys. Of a repeated one the last
    // counts.
    std::map<std::string, json::Value> extra;

    friend bool operator==(Manifest const&, Manifest const&) = default;

    // A mark is true only for the literal true; never fails.
    static json::Result<bool> read_mark(json::Value const& value);

    static constexpr std::string_view NAME = "Manifest";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("title", Presence::Optional, &Manifest::title),
            json::field("group", Presence::Optional, &Manifest::group),
            json::field("pages", Presence::Defaulted, &Manifest::pages).omitted_when_default(),
            json::field("pinned", Presence::Defaulted, &Manifest::pinned, &Manifest::read_mark).omitted_when_default(),
            json::field("done", Presence::Defaulted, &Manifest::done, &Manifest::read_mark).omitted_when_default(),
            json::extra_members(&Manifest::extra, json::RepeatedExtra::LastCounts));
    }
};

// Reads the manifest from text (callers decode the bytes lossily first).
// Fails with the JSON reader's error: malformed JSON, a non-object
// ("struct Manifest"), a title or group that is neither text nor null,
// pages that are not an array of texts, a known key given twice. A mark is
// true only for the literal true; any other value reads as false.
[[nodiscard]] json::Result<Manifest> read_manifest(std::string_view text);

// The file's text: pretty JSON with a final line feed; absent title and
// group, an empty page list and false marks are left out.
[[nodiscard]] std::string write_manifest(Manifest const& manifest);

// The project's manifest lock (ProjectState::manifest_lock), held for one
// read-change-write of project.json so that two changes of the same
// project never write over each other with stale marks, titles or pages.
class [[nodiscard]] ManifestGuard {
public:
    explicit ManifestGuard(ProjectState& state);

private:
    std::shared_ptr<std::mutex> m_mutex;
    std::lock_guard<std::mutex> m_lock;
};

// Changes the manifest on disk; an absent argument leaves its field as it
// is. Title and group are trimmed, and an empty one is cleared; pages
// replace the order as given. Refuses to overwrite a file that is not a
// valid manifest (BadJson). Answers the manifest as written. Holds the
// manifest lock throughout.
[[nodiscard]] Result<Manifest> set_manifest(ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<std::vector<std::string>> pages);
// The same for a caller that holds the manifest lock already.
[[nodiscard]] Result<Manifest> set_manifest(ManifestGuard const& held, ProjectState& state,
    std::optional<std::string_view> title, std::optional<std::string_view> group,
    std::optional<std::vector<std::string>> pages);

// Makes the folder exist as a folder of the project and answers its
// normalised path. Each part must be a usable name (the root is refused as
// an empty name); a first part that is the archive's name in any letter case
// is ArchiveReserved, so nothing is made in the archive; a file there is
// NotFolder.
[[nodiscard]] Result<std::string> prepare_folder(ProjectState& state, std::string_view folder);

}

#pragma once

// Looks over a whole project (its pages as seen, its timelines and
// recordings) and over the shell's own records (activity marks, view
// settings).

#include "error/core_error.h"
#include "json/json.h"
#include "json/record.h"
#include "project/entry.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class ProjectState;

// Records every page, and every timeline a page shows, as seen in its
// present state. Writes the seen side file once when anything changed and
// not at all when there is nothing to record. Fails with collect_pages's
// error.
[[nodiscard]] Result<void> mark_pages_seen(ProjectState& state);

// Every timeline folder, or recording folder, of the project outside hidden
// folders and the archive, in path order. Fails with the walk's error.
[[nodiscard]] Result<std::vector<Entry>> find_timelines(ProjectState& state);
[[nodiscard]] Result<std::vector<Entry>> find_recordings(ProjectState& state);

// One project's activity mark in activity.json.
struct Mark {
    std::string fingerprint;
    // Milliseconds since 1970 when the shell recorded the fingerprint.
    std::uint64_t at { 0 };
    friend bool operator==(Mark const&, Mark const&) = default;

    // The file's own wording of a wrong kind names the kind alone
    // ("invalid type: number, expected u64").
    static json::Result<std::string> read_fingerprint(json::Value const& value);
    static json::Result<std::uint64_t> read_at(json::Value const& value);

    static constexpr std::string_view NAME = "Mark";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("fingerprint", Presence::Required, &Mark::fingerprint, &Mark::read_fingerprint),
            json::field("at", Presence::Required, &Mark::at, &Mark::read_at));
    }
};

// The value of activity.json's "projects": an object from project root text
// to a Mark, each given as {"fingerprint", "at"} (other keys skipped) or as
// [fingerprint, at]. A repeated project keeps the later Mark. Fails with the
// reader's message for anything else, a missing or repeated field included.
[[nodiscard]] json::Result<std::map<std::string, Mark>> read_marks(json::Value const& projects);

struct ViewSettings {
    bool group_projects { false };
    bool show_hidden_files { false };
    bool show_archive { false };
    friend bool operator==(ViewSettings const&, ViewSettings const&) = default;
};

// Each setting is its key's JSON bool; a missing key or any other value
// reads as false. Never fails.
[[nodiscard]] ViewSettings read_view_settings(std::map<std::string, json::Value> const& settings);

}

#pragma once

// The update record `update.json` in the configuration folder: which build
// was running, which is being installed, when it was handed over, where the
// settings were backed up, and how it ended. It carries an update across
// the restart the update causes.

#include "os_error.h"
#include "update/build_records.h"
#include "json/json.h"
#include "json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

enum class UpdateStatus {
    Installing,
    Installed,
    Failed,
};

struct Record {
    Build from;
    Candidate to;
    std::string started_at;
    std::string backup;
    UpdateStatus status { UpdateStatus::Installing };
    // The three below are written only when present.
    std::optional<std::int32_t> installer_exit;
    std::optional<std::string> error;
    std::optional<std::string> finished_at;

    friend bool operator==(Record const&, Record const&) = default;

    // "installing", "installed" or "failed".
    static json::Result<UpdateStatus> read_status(json::Value const& value);

    static constexpr std::string_view NAME = "Record";
    static constexpr auto fields()
    {
        using json::Presence;
        return json::fields(json::field("from", Presence::Required, &Record::from),
            json::field("to", Presence::Required, &Record::to),
            json::field("startedAt", Presence::Required, &Record::started_at),
            json::field("backup", Presence::Required, &Record::backup),
            json::field("status", Presence::Required, &Record::status, &Record::read_status),
            json::field("installerExit", Presence::Optional, &Record::installer_exit),
            json::field("error", Presence::Optional, &Record::error),
            json::field("finishedAt", Presence::Optional, &Record::finished_at));
    }
};

// "installing", "installed", "failed".
[[nodiscard]] char const* status_name(UpdateStatus status);
// The same, for the record writers.
[[nodiscard]] inline char const* written_name(UpdateStatus status)
{
    return status_name(status);
}

// None for anything but one valid record: unreadable or missing file, bad
// JSON (a byte-order mark included), a wrong kind, a repeated key of the
// record, a missing required key. Unknown keys are skipped (and so are
// gone after the next write). Never reports why.
[[nodiscard]] std::optional<Record> read_update_record(std::string const& path);
[[nodiscard]] std::optional<Record> parse_update_record(std::string_view text);

// The record's own pretty form: keys in field order, the optional three
// only when present, builds with every key; no line break at the end.
[[nodiscard]] std::string update_record_text(Record const& record);

// Writes the text to partial_sibling_path(path), flushed, then renames it
// over `path`: the target holds its whole old or whole new content, also
// after a power cut. Whatever an interrupted run left at the partial name
// (a file or a link, never what a link leads to) is cleared first. On
// failure the system's error of the step that failed, and no partial file.
[[nodiscard]] platform::OsResult<void> write_update_record(Record const& record, std::string const& path);

// The path with its file name's extension (after the last dot that is not
// the name's first character) replaced by "json.partial", or ".json.partial"
// appended when there is none: update.json -> update.json.partial.
[[nodiscard]] std::string partial_sibling_path(std::string const& path);

// A record for a hand-over now: status installing, no outcome yet. The
// backup path is taken as text, invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] Record new_update_record(Build from, Candidate to, std::string_view backup, std::uint64_t now);
// Marks the record failed with `message` (replacing an earlier error),
// finished now; the installer's exit code stays.
void fail_update_record(Record& record, std::string message, std::uint64_t now);

// The start-up settlement: a record still installing becomes installed
// (the running commit is the one installed and the installer ended with 0)
// or failed (with the reason when it has none), gets its finish time when
// it has none, and is written back; a write failure is ignored. Anything
// else, no record included, is left as it is.
void settle_update_record(std::string const& path, RunningBuild const& running, std::uint64_t now);

// The record as the update tool's answers show it under lastUpdate: a
// generic object of the record's keys (sorted), builds in their JSON forms.
[[nodiscard]] json::Value record_json(Record const& record);

}

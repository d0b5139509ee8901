#pragma once

// The application's configuration folder and the few file operations the
// desktop shell, the stdio relay and the agent writers share. None of them
// keeps state, takes a lock or starts a thread. The endpoint file
// (`mcp.json`) has its own header, included here.

#include "config/endpoint_file.h"
#include "config/file_error.h"
#include "json/json.h"
#include "util/expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::config {

// The folder name under the per-user configuration folder.
inline constexpr std::string_view application_identifier = "dev.tarnwick.ossel";

// TARNWICK_OSSEL_CONFIG_DIR exactly as set when it is not empty (relative
// values stay relative, no identifier appended); otherwise the XDG
// configuration folder ($XDG_CONFIG_HOME when absolute, else ~/.config)
// joined with the identifier; the temporary folder stands in when there is
// no home folder. Neither creates nor checks the folder; never fails.
[[nodiscard]] std::filesystem::path config_dir();

// Permission bits of the replaced file.
enum class FileAccess {
    // Keep the mode (and, where allowed, the owner) of an existing target;
    // a new file gets 0600. For files that may hold someone's API keys.
    KeepOrPrivate,
    // Always 0600: the file holds the endpoint's bearer token.
    Private,
};

// Replaces `target` so that a reader sees the old or the new content, never
// a mix: creates the folder and missing ancestors (new folders 0700),
// writes ".<name>.<pid>.<32 hex digits>" beside the target without following a
// link at that name, flushes it to the disk, renames it over the target.
// On failure the target is untouched, the temporary file is removed and
// the error is the system's message of the step that failed.
[[nodiscard]] Expected<void, FileError> write_file_atomic(std::filesystem::path const& target, std::string_view contents,
    FileAccess access = FileAccess::KeepOrPrivate);

// The temporary sibling's name for `target` with the given id (the process
// id, a dot and 32 hex digits):
// "." + final name (invalid UTF-8 replaced by U+FFFD, "file" when there is
// none) + "." + id.
[[nodiscard]] std::string temporary_file_name(std::filesystem::path const& target, std::string_view id);

// `settings.json` in `config_folder`:
// - std::nullopt (absent) only when the file does not exist;
// - a JSON object in the generic form (keys sorted, the last of a repeated
//   key kept); a blank file gives the empty object;
// - an error: the system's message for a failed read, "stream did not
//   contain valid UTF-8", "<path> is not valid JSON (<reader message>); fix
//   or delete it" or "<path> is not a JSON object; fix or delete it".
[[nodiscard]] Expected<std::optional<json::Value>, FileError> read_settings_file(std::filesystem::path const& config_folder);

}

#pragma once

// Pinning a project and marking it done, in its own tarnwick/project.json.

#include "lib/shell_error.h"

#include <optional>
#include <string>

namespace tarnwick::shell {

class Host;

// The marks after a change: pinning clears done, marking done clears
// pinned, a mark not given stays (a file holding both counts as done
// only); none when both are asked for.
struct Marked {
    bool pinned { false };
    bool done { false };
    friend bool operator==(Marked const&, Marked const&) = default;
};
[[nodiscard]] std::optional<Marked> apply_marks(Marked old_marks, std::optional<bool> pinned, std::optional<bool> done);

// Changes the marks of the project whose root text is `path` (the open
// project's, or a listed one, opened for the change) and sends
// "projects-changed". The whole read-change-write holds the project's
// manifest lock. Fails, writing nothing and sending nothing, with
// "<path> is not in the project list", "cannot open <path>: <reason>", the
// bad-JSON message for an unreadable project.json, the pinned-or-done
// refusal, or the write's error.
[[nodiscard]] ShellResult<void> set_project_marks(Host& host, std::string const& path,
    std::optional<bool> pinned, std::optional<bool> done);

}

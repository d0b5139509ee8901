#pragma once

// The one way the self-updater runs the GitHub CLI, and the check every
// branch name passes before it reaches the CLI's command line.

#include "update/update_error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::update {

// Where the GitHub CLI is: TARNWICK_OSSEL_GH when set, else "gh" in the
// PATH and the package managers' folders, then "GitHub CLI" under
// ProgramFiles. None when it is nowhere.
[[nodiscard]] std::optional<std::string> find_github_cli();

// Runs the CLI at `location` with `arguments` (each one argument, no
// shell), standard input empty, both outputs read to their end, only
// descriptors 0 to 2 passed on, and waits for it without a time limit.
// Answers the standard output (invalid UTF-8 replaced, not trimmed) when it
// exits with 0. Fails with the missing-CLI message when `location` is none
// or names no program, "cannot run the GitHub CLI: {system's message}" for
// another start failure, and "the GitHub CLI said: {trimmed standard
// error, or 'nothing (it failed)'}" for any other ending.
[[nodiscard]] UpdateResult<std::string> run_gh(std::optional<std::string> const& location,
    std::vector<std::string> const& arguments);

// The name trimmed of Unicode white space, or "\"{trimmed}\" is not a
// branch name" when it is empty, begins with "-", holds "..", or has a byte
// other than an ASCII letter or digit, '-', '.', '/' or '_'.
[[nodiscard]] UpdateResult<std::string> check_branch_name(std::string_view name);

// "Updating from CI needs the GitHub CLI signed in with access to {repo}:
// install it from {page} and run gh auth login, or update from the release
// (source release)."
[[nodiscard]] std::string missing_cli_message();

}

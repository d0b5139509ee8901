#pragma once

// How far a branch has moved on since a build's commit, and how many of the
// changed files belong to the app, asked of GitHub through the GitHub CLI.

#include "json/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::update {

// True when `path` begins with one of the app's prefixes
// ("websites/tarnwick-ossel/", the release workflow file, the two app
// actions' folders) or equals one without its trailing "/".
[[nodiscard]] bool is_app_file(std::string_view path);

// {"appFileCount", "appFiles" (the first 20), "commits" (GitHub's ahead
// count as given, null when missing)}; none when gh fails or does not
// answer an object with a `files` array. Never reports why.
[[nodiscard]] std::optional<json::Value> compare_branch(std::optional<std::string> const& gh, std::string const& commit,
    std::string const& branch);

// The same from gh's output, for a caller that ran it.
[[nodiscard]] std::optional<json::Value> comparison_from_output(std::string_view output);

}

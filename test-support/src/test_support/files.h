#pragma once

// Whole files for tests. Writing is set-up: a file that cannot be written
// ends the program (test_support/set_up.h).

#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::testing {

// The whole file (links followed), or "<unreadable>", so a missing file
// never passes for an empty one.
[[nodiscard]] std::string read_whole(std::filesystem::path const& path);

// Replaces the file with `bytes`, making missing folders on the way.
void write_whole(std::filesystem::path const& path, std::string_view bytes);

}

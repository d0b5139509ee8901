#pragma once

// projects.json: the roots of every project folder the person opened, most
// recent first, in the configuration folder; recent.json, an older list
// that seeds it once and is never written.
//
// Every load-change-save of the list holds the Host's project lists lock,
// so two changes at once (an opening and a forget, two openings) never
// lose one another; and the file is replaced by a temporary file renamed
// over it, so a reader never meets a half-written list and takes it for
// unreadable (which would seed the list again over the person's own).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

class Host;

// The projects.json list may not grow beyond this by openings.
inline constexpr std::size_t project_list_limit = 500;

// The file read as UTF-8 text holding one JSON array of strings, white
// space around it allowed. Any failure (missing, unreadable, not UTF-8, not
// JSON, another shape) is none.
[[nodiscard]] std::optional<std::vector<std::string>> read_path_list(std::filesystem::path const& config_folder,
    std::string_view file_name);

// The text of projects.json: "[", each entry on a line of its own after
// two spaces, "," between them, "\n]"; "[]" when empty; no final newline.
[[nodiscard]] std::string path_list_text(std::vector<std::string> const& roots);

// The listed roots. When projects.json yields no list, it is seeded from
// recent.json (or left empty): every seeded entry that opens has its pages
// recorded as seen, and the seeded list is saved.
[[nodiscard]] std::vector<std::string> load_project_lists(Host& host);

// Writes projects.json (creating the configuration folder); failures are
// dropped.
void save_project_lists(Host& host, std::vector<std::string> const& roots);

// Puts `root` first (removing it elsewhere, keeping the first 500) and
// answers whether it was listed before, compared byte for byte.
[[nodiscard]] bool move_project_to_front(Host& host, std::string const& root);

// Removes every entry equal to `path` byte for byte and saves the list,
// also when nothing was removed.
void forget_project(Host& host, std::string const& path);

}

#pragma once

// The per-user folders of the XDG base directory rules. A variable that is
// unset, empty or not an absolute path counts as unset.

#include <string>

namespace tarnwick::platform {

// $HOME, else the home folder of the user's account entry.
[[nodiscard]] std::string home_folder();
// $XDG_CONFIG_HOME or ~/.config
[[nodiscard]] std::string config_home();
// $XDG_DATA_HOME or ~/.local/share
[[nodiscard]] std::string data_home();
// $XDG_CACHE_HOME or ~/.cache
[[nodiscard]] std::string cache_home();
// $TMPDIR or /tmp
[[nodiscard]] std::string temp_folder();

}

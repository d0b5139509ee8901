#pragma once

// Showing an item in the desktop's file manager.

#include "desktop_open.h"

#include <string>

namespace tarnwick::platform {

// Shows `path` (an absolute path of an existing item) selected in the
// file manager: org.freedesktop.FileManager1.ShowItems on the session bus,
// which starts a file manager that is installed but not running. When no
// file manager serves that name, or there is no session bus, the folder
// holding the item is opened with `open_with_desktop` instead. Fails when
// the item does not exist, or with the file manager's or xdg-open's
// refusal.
[[nodiscard]] DesktopResult show_in_file_manager(std::string const& path);

}

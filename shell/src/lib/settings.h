#pragma once

// The three view settings in settings.json, their process-wide revision,
// and the "settings" event that follows every change.

#include "bridge/app_bridge.h"
#include "lib/events.h"
#include "lib/shell_error.h"

#include <string>

namespace tarnwick::shell {

class Host;

// The settings as settings.json holds them: all false without the file.
// Fails with "Tarnwick Ossel couldn't read its settings (settings.json): "
// and the reader's message.
[[nodiscard]] ShellResult<mcp::Settings> read_settings(Host const& host);

// Applies the change under the settings lock: reads settings.json (other
// keys kept), writes it when a value differs or the file is missing (keys
// in byte order, pretty, one final newline), raises the revision, sends
// "settings", and answers the new values with that revision. A change that
// changes nothing still raises the revision and sends the event. Fails with
// "Tarnwick Ossel couldn't save its settings: " and the reason; the file,
// the revision and the window are then untouched.
[[nodiscard]] ShellResult<SavedSettings> save_settings(Host& host, mcp::SettingsChange const& change);

}

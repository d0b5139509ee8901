#pragma once

#include "project/manifest.h"
#include "store/store.h"

namespace tarnwick {

// The project's manifest, or the default one when tarnwick/project.json is
// missing, unreadable or not a valid manifest. Never fails, writes nothing.
[[nodiscard]] Manifest read_project_json(Store const& store);

}

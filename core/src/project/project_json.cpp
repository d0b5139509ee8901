#include "project/project_json.h"

#include "json/json.h"
#include "paths/paths.h"

namespace tarnwick {

Manifest read_project_json(Store const& store)
{
    auto bytes = store.read(manifest_path());
    if (!bytes.ok())
        return {};
    auto manifest = read_manifest(json::utf8_lossy(bytes.value()));
    if (!manifest.ok())
        return {};
    return std::move(manifest).value();
}

}

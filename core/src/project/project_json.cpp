#include "project/project_json.h"

#include "json/json.h"
#include "paths/paths.h"
#include "util/utf8.h"

namespace tarnwick {

Manifest read_project_json(Store const& store)
{
    auto bytes = store.read(manifest_path());
    if (!bytes.ok())
        return {};
    auto manifest = read_manifest(utf8::lossy(bytes.value()));
    if (!manifest.ok())
        return {};
    return std::move(manifest).value();
}

}

/*
 * Turns a request path into a checked timeline folder key, then loads the timeline from that key.
 * The key must come from export_timeline_key, because load_export_timeline neither normalises it
 * nor checks its type.
 */
#include "export/timeline_source.h"

#include "json/json.h"
#include "paths/paths.h"
#include "project/entry.h"
#include "timeline/timeline_load.h"

namespace tarnwick {

namespace {

constexpr std::string_view metadata_name = "metadata.json";

}

Result<std::string> export_timeline_key(Store const& store, std::string_view request_path)
{
    auto normalized = normalize_rel_path(request_path);
    if (!normalized.ok())
        return CoreError::path(normalized.error());
    std::string key = std::move(normalized).value();
    // "media/Video/metadata.json" becomes "media/Video", and a bare "metadata.json" becomes the
    // empty root key.
    if (file_name_of(key) == metadata_name) {
        auto last_slash = key.rfind('/');
        key = last_slash == std::string::npos ? std::string() : key.substr(0, last_slash);
    }
    // Tested before the type, so that an absent path is reported as missing and not as a folder of
    // the wrong type.
    if (store.kind(key) == PathKind::Missing)
        return CoreError::missing(key);
    auto type = read_file_type(store, key);
    if (!type || *type != "timeline")
        return CoreError::not_timeline(key);
    return key;
}

Result<Timeline> load_export_timeline(Store const& store, std::string_view key)
{
    auto bytes = store.read(join_rel(key, metadata_name));
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    auto timeline = parse_timeline(json::utf8_lossy(bytes.value()));
    if (!timeline.ok())
        return CoreError::timeline_load_failed(timeline.error());
    return std::move(timeline).value();
}

}

#include "history/timeline_file.h"

#include "json/json.h"
#include "paths/paths.h"
#include "project/entry.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

namespace tarnwick {

namespace {

constexpr std::string_view TIMELINE_FILE = "metadata.json";

std::string key_of(std::string const& normalized)
{
    auto slash = normalized.rfind('/');
    auto last = slash == std::string::npos ? std::string_view(normalized) : std::string_view(normalized).substr(slash + 1);
    if (last != TIMELINE_FILE)
        return normalized;
    if (slash == std::string::npos)
        return {};
    return normalized.substr(0, slash);
}

}

Result<std::string> timeline_folder(Store const& store, std::string_view request_path)
{
    auto normalized = normalize_rel_path(request_path);
    if (!normalized.ok())
        return CoreError::path(normalized.error());
    auto key = key_of(normalized.value());
    if (store.kind(key) == PathKind::Missing)
        return CoreError::missing(key);
    auto type = read_file_type(store, key);
    if (!type || *type != "timeline")
        return CoreError::not_timeline(key);
    return key;
}

Result<std::string> timeline_folder(Project const& project, std::string_view request_path)
{
    return timeline_folder(*project.state().store, request_path);
}

std::string timeline_file_path(std::string_view key)
{
    return join_rel(key, TIMELINE_FILE);
}

Result<Timeline> load_timeline(Store const& store, std::string_view request_path)
{
    auto key = timeline_folder(store, request_path);
    if (!key.ok())
        return key.error();
    return load_timeline_at(store, key.value());
}

Result<Timeline> load_timeline_at(Store const& store, std::string_view key)
{
    auto bytes = store.read(timeline_file_path(key));
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    auto parsed = parse_timeline(json::utf8_lossy(bytes.value()));
    if (!parsed.ok())
        return CoreError::timeline_load_failed(parsed.error());
    return std::move(parsed).value();
}

Result<Timeline> load_timeline(Project const& project, std::string_view request_path)
{
    return load_timeline(*project.state().store, request_path);
}

Result<void> save_timeline(Store const& store, std::string_view key, Timeline const& timeline)
{
    auto written = store.write(timeline_file_path(key), write_timeline_json(timeline));
    if (!written.ok())
        return io_error_to_core(written.error());
    return {};
}

}

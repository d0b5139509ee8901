#include "history/timeline_file.h"

#include "paths/paths.h"
#include "project/entry.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"
#include "util/utf8.h"

namespace tarnwick {

namespace {

constexpr std::string_view timeline_document_name = "metadata.json";

std::string key_of(std::string const& normalized)
{
    auto slash = normalized.rfind('/');
    auto last = slash == std::string::npos ? std::string_view(normalized) : std::string_view(normalized).substr(slash + 1);
    if (last != timeline_document_name)
        return normalized;
    if (slash == std::string::npos)
        return {};
    return normalized.substr(0, slash);
}

// The key of a request path that names something, before its type is known.
Result<std::string> existing_key(Store const& store, std::string_view request_path)
{
    auto normalized = normalize_rel_path(request_path);
    if (!normalized.ok())
        return CoreError::path(normalized.error());
    auto key = key_of(normalized.value());
    if (store.kind(key) == PathKind::Missing)
        return CoreError::missing(key);
    return key;
}

// The timeline in the text of the key's file.
Result<Timeline> timeline_of_file(std::string const& key, std::string_view text)
{
    // A current timeline as this program writes it needs no more: reading
    // it whole also shows it is one object with one "type", "timeline".
    if (auto direct = read_current_timeline(text))
        return std::move(*direct);
    auto typed = typed_document(text);
    if (!typed || typed->type != "timeline")
        return CoreError::not_timeline(key);
    // The text read as JSON, so it is valid UTF-8; only white space that
    // JSON itself refuses (a form feed) needs the whole text read again to
    // be reported as the loader reports it.
    bool plain_start = text.substr(0, typed->start).find('\f') == std::string_view::npos;
    auto parsed = plain_start ? parse_timeline(text.substr(typed->start), std::move(typed->document))
                              : parse_timeline(utf8::lossy(text));
    if (!parsed.ok())
        return CoreError::timeline_load_failed(parsed.error());
    return std::move(parsed).value();
}

}

Result<std::string> timeline_folder(Store const& store, std::string_view request_path)
{
    auto key = existing_key(store, request_path);
    if (!key.ok())
        return key;
    auto type = read_file_type(store, key.value());
    if (!type || *type != "timeline")
        return CoreError::not_timeline(key.value());
    return key;
}

namespace {

struct TimelineBytes {
    std::string key;
    std::string bytes;
};

// The key of a request path and its file's bytes. One read serves both the
// type check and the load, so both see the same file even while it is
// being replaced.
Result<TimelineBytes> read_timeline_bytes(Store const& store, std::string_view request_path)
{
    auto key = existing_key(store, request_path);
    if (!key.ok())
        return key.error();
    auto bytes = store.read(timeline_file_path(key.value()));
    if (!bytes.ok())
        return CoreError::not_timeline(key.value());
    return TimelineBytes { std::move(key.value()), std::move(bytes.value()) };
}

}

Result<std::string> timeline_folder(ProjectState& state, std::string_view request_path)
{
    auto read = read_timeline_bytes(*state.store, request_path);
    if (!read.ok())
        return read.error();
    auto& [key, bytes] = read.value();
    // Only a timeline is kept, and only beside the bytes it was read from
    // or saved as: comparing them spares reading a long file as JSON.
    if (state.timeline_reads.find(key, bytes))
        return std::move(key);
    auto typed = typed_document(bytes);
    if (!typed || typed->type != "timeline")
        return CoreError::not_timeline(key);
    return std::move(key);
}

Result<OpenedTimeline> open_timeline(Store const& store, std::string_view request_path)
{
    auto read = read_timeline_bytes(store, request_path);
    if (!read.ok())
        return read.error();
    auto timeline = timeline_of_file(read.value().key, read.value().bytes);
    if (!timeline.ok())
        return timeline.error();
    return OpenedTimeline { std::move(read.value().key), std::move(timeline).value() };
}

Result<TimelineToChange> open_timeline_to_change(ProjectState& state, std::string_view request_path)
{
    auto read = read_timeline_bytes(*state.store, request_path);
    if (!read.ok())
        return read.error();
    auto& [key, bytes] = read.value();
    if (auto taken = state.timeline_reads.take(key, bytes))
        return TimelineToChange { std::move(key), std::move(*taken), std::move(bytes) };
    auto timeline = timeline_of_file(key, bytes);
    if (!timeline.ok())
        return timeline.error();
    return TimelineToChange { std::move(key), std::move(timeline).value(), std::move(bytes) };
}

void keep_unchanged(ProjectState& state, TimelineToChange opened)
{
    (void)state.timeline_reads.keep(std::move(opened.key), std::move(opened.bytes), std::move(opened.timeline));
}

Result<KeptTimeline> open_kept_timeline(ProjectState& state, std::string_view request_path)
{
    auto read = read_timeline_bytes(*state.store, request_path);
    if (!read.ok())
        return read.error();
    auto& [key, bytes] = read.value();
    if (auto kept = state.timeline_reads.find(key, bytes))
        return KeptTimeline { std::move(key), std::move(kept) };
    auto timeline = timeline_of_file(key, bytes);
    if (!timeline.ok())
        return timeline.error();
    auto shared = state.timeline_reads.keep(key, std::move(bytes), std::move(timeline).value());
    return KeptTimeline { std::move(key), std::move(shared) };
}

Result<std::string> timeline_folder(Project const& project, std::string_view request_path)
{
    return timeline_folder(*project.state().store, request_path);
}

std::string timeline_file_path(std::string_view key)
{
    return join_rel(key, timeline_document_name);
}

Result<Timeline> load_timeline(Store const& store, std::string_view request_path)
{
    auto opened = open_timeline(store, request_path);
    if (!opened.ok())
        return opened.error();
    return std::move(opened.value().timeline);
}

Result<Timeline> load_timeline_at(Store const& store, std::string_view key)
{
    auto bytes = store.read(timeline_file_path(key));
    if (!bytes.ok())
        return io_error_to_core(bytes.error());
    auto parsed = parse_timeline(utf8::lossy(bytes.value()));
    if (!parsed.ok())
        return CoreError::timeline_load_failed(parsed.error());
    return std::move(parsed).value();
}

Result<Timeline> load_timeline(Project const& project, std::string_view request_path)
{
    return load_timeline(*project.state().store, request_path);
}

Result<void> save_timeline(ProjectState& state, std::string_view key, Timeline const& timeline)
{
    auto text = write_timeline_json(timeline);
    auto written = state.store->write(timeline_file_path(key), text);
    if (!written.ok())
        return io_error_to_core(written.error());
    // Another writer may replace the file before this is kept; a read
    // compares the file's bytes with these, so it then parses as before.
    auto kept = timeline;
    if (make_read_back_form(kept))
        (void)state.timeline_reads.keep(std::string(key), std::move(text), std::move(kept));
    return {};
}

}

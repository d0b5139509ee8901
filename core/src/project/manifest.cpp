/*
 * Turns manifest text into a Manifest and back, and applies partial changes to the file on disk. A
 * change loads the current manifest, replaces just the fields it was given and writes the whole
 * record back, all under the project's manifest lock. The set_manifest without a guard takes that
 * lock and hands over to the other, so code that already holds a ManifestGuard must call the one
 * that accepts it: the mutex is not recursive.
 */
#include "project/manifest.h"

#include "json/pretty_writer.h"
#include "json/record.h"
#include "json/record_write.h"
#include "paths/paths.h"
#include "project/project.h"
#include "project/project_json.h"
#include "project/project_write.h"
#include "util/utf8.h"
#include "util/white_space.h"

namespace tarnwick {

namespace {

std::optional<std::string> trimmed_or_cleared(std::string_view text)
{
    auto trimmed = trim_white_space(text);
    // White space alone counts as empty: "  " clears the field, while " Draft " stores "Draft".
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

// Keeps empty parts, so "a/b" gives "a" and "b", and "" gives one empty part. prepare_folder
// relies on that to have check_name see the root at all.
std::vector<std::string> split_parts(std::string const& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

}

json::Result<bool> Manifest::read_mark(json::Value const& value)
{
    return value.is_bool() && value.as_bool();
}

json::Result<Manifest> read_manifest(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return parsed.error();
    return json::decode<Manifest>(parsed.value());
}

std::string write_manifest(Manifest const& manifest)
{
    std::string text;
    {
        json::PrettyWriter out(text, json::estimated_length(manifest));
        json::write_document(out, manifest);
    }
    text += '\n';
    return text;
}

// The shared pointer is declared before the lock, so it is set first and released last: the mutex
// outlives the lock even if the state goes away meanwhile.
ManifestGuard::ManifestGuard(ProjectState& state)
    : m_mutex(state.manifest_lock)
    , m_lock(*m_mutex)
{
}

Result<Manifest> set_manifest(ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<std::vector<std::string>> pages)
{
    ManifestGuard held(state);
    return set_manifest(held, state, title, group, std::move(pages));
}

Result<Manifest> set_manifest(ManifestGuard const&, ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<std::vector<std::string>> pages)
{
    auto path = manifest_path();
    // Text that reads but does not parse ends the change before anything is written. When the read
    // itself fails, the change goes on from what read_project_json returns.
    if (auto bytes = state.store->read(path); bytes.ok()) {
        auto parsed = read_manifest(utf8::lossy(bytes.value()));
        if (!parsed.ok())
            return CoreError::bad_json(path, parsed.error().text());
    }
    // Starting from the whole record lets the marks and unknown keys, which no argument can
    // change, go back out with the write.
    auto manifest = read_project_json(*state.store);
    if (title)
        manifest.title = trimmed_or_cleared(*title);
    if (group)
        manifest.group = trimmed_or_cleared(*group);
    if (pages)
        manifest.pages = std::move(*pages);

    auto folder = prepare_folder(state, data_folder);
    if (!folder.ok())
        return folder.error();
    auto written = write_without_review(state, path, write_manifest(manifest));
    if (!written.ok())
        return written.error();
    return manifest;
}

Result<std::string> prepare_folder(ProjectState& state, std::string_view folder)
{
    auto normalized = normalize_rel_path(folder);
    if (!normalized.ok())
        return CoreError(normalized.error());
    // Names and archive are checked before the store is asked for anything, so a refused path such
    // as "a/<bad name>" does not leave "a" behind.
    auto const& path = normalized.value();
    for (auto const& part : split_parts(path)) {
        if (auto usable = check_name(part); !usable.ok())
            return CoreError(usable.error());
    }
    // Unlike a file write, nothing is made inside the archive: it holds
    // only what was archived.
    if (auto allowed = check_outside_archive(path); !allowed.ok())
        return allowed.error();
    // Asked first so that a file in the way is reported as NotFolder and not as the store's Io
    // failure.
    if (state.store->kind(path) == PathKind::File)
        return CoreError::not_folder(path);
    if (auto made = state.store->create_dir_all(path); !made.ok())
        return io_error_to_core(made.error());
    return path;
}

}

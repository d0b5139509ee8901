/*
 * Turns raw store entries into listing rows and rows into JSON. For each sub-folder to_entries
 * asks folder_kind, which reads metadata.json through read_file_type and typed_document; a failure
 * at any of these steps gives none, so the row becomes a plain folder and the listing goes on.
 * Review marks come from a sorted path list handed in by the caller.
 */
#include "project/entry.h"

#include "paths/paths.h"

#include <algorithm>
#include <array>

namespace tarnwick {

namespace {

// JSON white space doesn't include the form feed, so typed_document skips these characters itself
// before parsing.
bool is_skipped_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Review paths are sorted, so a folder's marks are one binary search: the
// folder itself, or the first path after "{folder}/" starting with it.
bool has_review(std::vector<std::string> const& review_paths, std::string const& path, bool is_folder)
{
    if (std::binary_search(review_paths.begin(), review_paths.end(), path))
        return true;
    if (!is_folder)
        return false;
    // The slash keeps "trip2/a" from marking "trip". A second search is needed because other paths
    // can sort between a folder and its contents: "trip", "trip-old/a", "trip/a".
    std::string prefix = path + "/";
    auto it = std::lower_bound(review_paths.begin(), review_paths.end(), prefix);
    return it != review_paths.end() && it->starts_with(prefix);
}

}

std::string_view entry_kind_name(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Folder:
        return "folder";
    case EntryKind::Timeline:
        return "timeline";
    case EntryKind::Recording:
        return "recording";
    case EntryKind::File:
        return "file";
    }
    return "file";
}

std::optional<TypedDocument> typed_document(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && is_skipped_space(text[start]))
        ++start;
    // Text that doesn't begin an object is turned away without being parsed.
    if (start == text.size() || text[start] != '{')
        return std::nullopt;
    auto parsed = json::parse(text.substr(start));
    if (!parsed.ok() || !parsed.value().is_object())
        return std::nullopt;
    json::Value const* type = nullptr;
    for (auto const& member : parsed.value().as_object()) {
        if (member.key != "type")
            continue;
        // A second "type" makes the answer ambiguous, so the document is refused even when both
        // hold the same text.
        if (type)
            return std::nullopt;
        type = &member.value;
    }
    if (!type || !type->is_string())
        return std::nullopt;
    TypedDocument typed;
    // `type` points into `parsed`, so its text is taken before the document is moved out.
    typed.type = type->as_string();
    typed.document = std::move(parsed.value());
    // Counted from the start of the full text, not of the part that was parsed.
    typed.start = start;
    return typed;
}

std::optional<std::string> read_file_type(Store const& store, std::string_view folder)
{
    auto bytes = store.read(join_rel(folder, "metadata.json"));
    if (!bytes.ok())
        return std::nullopt;
    auto typed = typed_document(bytes.value());
    if (!typed)
        return std::nullopt;
    return std::move(typed->type);
}

std::optional<FolderKind> folder_kind(Store const& store, std::string_view folder)
{
    auto type = read_file_type(store, folder);
    if (!type)
        return std::nullopt;
    // The match is exact, so "Timeline" with a capital is no known kind.
    if (*type == "timeline")
        return FolderKind::Timeline;
    if (*type == "recording")
        return FolderKind::Recording;
    return std::nullopt;
}

std::vector<Entry> to_entries(std::string_view folder, TypedFolder typed,
    std::vector<std::string> const& review_paths, Store const& store, std::vector<StoreEntry> const& raw)
{
    std::vector<Entry> entries;
    entries.reserve(raw.size());
    for (auto const& item : raw) {
        // In an untyped folder metadata.json is listed like any other file.
        if (typed == TypedFolder::Yes && item.name == "metadata.json")
            continue;
        Entry entry;
        entry.name = item.name;
        entry.path = join_rel(folder, item.name);
        if (item.is_file) {
            entry.kind = EntryKind::File;
            entry.media = media_kind_of(item.name);
        } else {
            auto kind = folder_kind(store, entry.path);
            entry.kind = !kind ? EntryKind::Folder
                : *kind == FolderKind::Timeline ? EntryKind::Timeline
                                                : EntryKind::Recording;
            entry.media = MediaKind::Other;
        }
        // The empty check comes first because front() on an empty string is undefined.
        entry.hidden = !item.name.empty() && item.name.front() == '.';
        entry.review = has_review(review_paths, entry.path, !item.is_file);
        entry.size = item.size;
        entries.push_back(std::move(entry));
    }
    return entries;
}

json::Value file_entry_to_json(Entry const& entry)
{
    json::Value object = json::Value::object();
    object.push("name", entry.name);
    object.push("path", entry.path);
    object.push("kind", entry_kind_name(entry.kind));
    object.push("media", media_kind_name(entry.media));
    // Tests whether a size is present, not its value, so an empty file still gets "size" 0.
    if (entry.size)
        object.push("size", *entry.size);
    object.push("hidden", entry.hidden);
    if (entry.review)
        object.push("review", true);
    return object;
}

json::Value entries_to_json(std::vector<Entry> const& entries)
{
    json::Value list = json::Value::array();
    for (auto const& entry : entries)
        list.push(file_entry_to_json(entry).canonical());
    return list;
}

}

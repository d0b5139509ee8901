#pragma once

// One row of a folder listing, search hit or page list, and the rules that
// tell a timeline or recording folder from a plain one and a file's media
// kind from its name.

#include "json/json.h"
#include "paths/media_kind.h"
#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

enum class EntryKind {
    Folder,
    Timeline,
    Recording,
    File,
};

struct Entry {
    std::string name;
    // The listed folder's path, "/" and the name; the name alone at the root.
    std::string path;
    EntryKind kind { EntryKind::File };
    // Other for every kind of folder.
    MediaKind media { MediaKind::Other };
    // Present for files whose size the store knows.
    std::optional<std::uint64_t> size;
    // The name starts with ".".
    bool hidden { false };
    // A review baseline exists for this file, or for anything at or under
    // this folder.
    bool review { false };

    friend bool operator==(Entry const&, Entry const&) = default;
};

// "folder", "timeline", "recording", "file".
[[nodiscard]] std::string_view entry_kind_name(EntryKind kind);
// A metadata.json text read far enough to know its type: one JSON object,
// after white space that may hold form feeds, with exactly one "type"
// member, a text. `start` is where the object begins.
struct TypedDocument {
    std::string type;
    json::Value document;
    std::size_t start { 0 };
};
[[nodiscard]] std::optional<TypedDocument> typed_document(std::string_view text);

// The "type" text of the folder's metadata.json, or none when the file is
// missing or unreadable, is not one JSON object, repeats "type" or holds
// anything but a text there. Never fails.
[[nodiscard]] std::optional<std::string> read_file_type(Store const& store, std::string_view folder);

enum class FolderKind {
    Timeline,
    Recording,
};

// Timeline or recording when read_file_type says exactly so; none for
// every other folder (an unreadable metadata.json included).
[[nodiscard]] std::optional<FolderKind> folder_kind(Store const& store, std::string_view folder);

enum class TypedFolder {
    No,
    Yes,
};

// Turns a folder's raw store entries into listing entries, in store order.
// `review_paths` must be in ascending byte order (the order of the reviews
// side file). In a timeline or recording folder (`typed`) the entry named
// "metadata.json" is left out. Reads one metadata.json per sub-folder.
[[nodiscard]] std::vector<Entry> to_entries(std::string_view folder, TypedFolder typed,
    std::vector<std::string> const& review_paths, Store const& store, std::vector<StoreEntry> const& raw);

// The wire object: "name", "path", "kind", "media", "size" (when known),
// "hidden", "review" (only when true), in this order.
[[nodiscard]] json::Value file_entry_to_json(Entry const& entry);

// A list of entries as a JSON array of their wire objects in the generic
// form (keys in ascending order).
[[nodiscard]] json::Value entries_to_json(std::vector<Entry> const& entries);

}

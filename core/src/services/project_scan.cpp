/*
 * Scans a project for its pages, timelines and recordings, and reads the shell's stored marks and
 * view settings. mark_pages_seen gathers the texts of the collected pages and records them in one
 * update, while the two find functions filter a full file walk by entry kind. The two readers
 * differ in strictness: read_marks gives up at the first malformed entry, whereas
 * read_view_settings turns whatever it cannot use into false.
 */
#include "services/project_scan.h"

#include "project/project.h"
#include "project/project_json.h"
#include "project/saved_file.h"
#include "project/walk_files.h"
#include "services/collect_pages.h"

#include <string_view>

namespace tarnwick {

namespace {

Result<std::vector<Entry>> find_kind(ProjectState& state, EntryKind kind)
{
    auto walked = walk_files(state, "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
    if (!walked.ok())
        return walked.error();
    std::vector<Entry> found;
    for (auto& entry : walked.value()) {
        if (entry.kind == kind)
            found.push_back(std::move(entry));
    }
    return found;
}

std::string_view type_name(json::Value const& value)
{
    switch (value.type()) {
    case json::Type::Null:
        return "null";
    case json::Type::Bool:
        return "boolean";
    case json::Type::Number:
        return "number";
    case json::Type::String:
        return "string";
    case json::Type::Array:
        return "sequence";
    case json::Type::Object:
        return "map";
    }
    return "value";
}

json::Error kind_mismatch(json::Value const& value, std::string_view expected)
{
    return { "invalid type: " + std::string(type_name(value)) + ", expected " + std::string(expected), value.end() };
}

json::Result<Mark> read_mark(json::Value const& value)
{
    // Only the pair is a sequence here; its length is judged before its
    // elements, and a wrong kind names the kind alone.
    if (value.is_array() && value.as_array().size() != 2) {
        // For example, ["abc"] answers "invalid length 1, expected struct Mark with 2 elements".
        return json::Error {
            "invalid length " + std::to_string(value.as_array().size()) + ", expected struct Mark with 2 elements", value.end()
        };
    }
    if (!value.is_array() && !value.is_object())
        return kind_mismatch(value, "struct Mark");
    return json::decode<Mark>(value);
}

}

json::Result<std::string> Mark::read_fingerprint(json::Value const& value)
{
    if (!value.is_string())
        return kind_mismatch(value, "a string");
    return value.as_string();
}

json::Result<std::uint64_t> Mark::read_at(json::Value const& value)
{
    // The kind is tested before as_number is called. A number not held as unsigned gets the same
    // message as a wrong kind, with "number" as the type found.
    if (!value.is_number() || !value.as_number().is_unsigned())
        return kind_mismatch(value, "u64");
    return value.as_number().as_unsigned();
}

Result<void> mark_pages_seen(ProjectState& state)
{
    auto pages = collect_pages(state, read_project_json(*state.store));
    if (!pages.ok())
        return pages.error();
    // A timeline shown by several pages is added once for each of them, so a key can repeat.
    SeenPairs pairs;
    for (auto const& sources : pages.value().sources) {
        auto page_pairs = source_baselines(sources);
        for (auto& pair : page_pairs)
            pairs.push_back(std::move(pair));
    }
    if (pairs.empty())
        return {};
    // collect_pages takes this same lock to copy the baselines, so it must have returned before
    // the lock is taken here.
    auto seen = lock_saved(*state.seen);
    update_baselines(seen, pairs);
    return {};
}

Result<std::vector<Entry>> find_timelines(ProjectState& state)
{
    return find_kind(state, EntryKind::Timeline);
}

Result<std::vector<Entry>> find_recordings(ProjectState& state)
{
    return find_kind(state, EntryKind::Recording);
}

json::Result<std::map<std::string, Mark>> read_marks(json::Value const& projects)
{
    if (!projects.is_object())
        return kind_mismatch(projects, "a map");
    std::map<std::string, Mark> marks;
    for (auto const& member : projects.as_object()) {
        auto mark = read_mark(member.value);
        if (!mark.ok())
            return mark.error();
        marks.insert_or_assign(member.key, std::move(mark).value());
    }
    return marks;
}

ViewSettings read_view_settings(std::map<std::string, json::Value> const& settings)
{
    // is_bool guards as_bool, so a stored 1 or "true" reads as false instead of being converted.
    auto flag = [&](std::string const& key) {
        auto found = settings.find(key);
        return found != settings.end() && found->second.is_bool() && found->second.as_bool();
    };
    // Filled by position: the order must match the fields of ViewSettings, and since all three are
    // bool a swap would still compile.
    return { flag("group_projects"), flag("show_hidden_files"), flag("show_archive") };
}

}

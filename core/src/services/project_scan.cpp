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
    auto walked = walk_files(state, "", UNLIMITED_LEVELS, IncludeHidden::No, IncludeArchive::No);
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

json::Result<std::string> read_fingerprint(json::Value const& value)
{
    if (!value.is_string())
        return kind_mismatch(value, "a string");
    return value.as_string();
}

json::Result<std::uint64_t> read_at(json::Value const& value)
{
    if (!value.is_number() || !value.as_number().is_unsigned())
        return kind_mismatch(value, "u64");
    return value.as_number().as_unsigned();
}

json::Result<Mark> read_mark(json::Value const& value)
{
    Mark mark;
    if (value.is_array()) {
        auto const& items = value.as_array();
        if (items.size() != 2)
            return json::Error {
                "invalid length " + std::to_string(items.size()) + ", expected struct Mark with 2 elements", value.end()
            };
        auto fingerprint = read_fingerprint(items[0]);
        if (!fingerprint.ok())
            return fingerprint.error();
        auto at = read_at(items[1]);
        if (!at.ok())
            return at.error();
        return Mark { std::move(fingerprint).value(), at.value() };
    }
    if (!value.is_object())
        return kind_mismatch(value, "struct Mark");
    bool has_fingerprint = false;
    bool has_at = false;
    for (auto const& member : value.as_object()) {
        if (member.key == "fingerprint") {
            if (has_fingerprint)
                return json::Error { "duplicate field `fingerprint`", member.key_end };
            auto fingerprint = read_fingerprint(member.value);
            if (!fingerprint.ok())
                return fingerprint.error();
            mark.fingerprint = std::move(fingerprint).value();
            has_fingerprint = true;
            continue;
        }
        if (member.key == "at") {
            if (has_at)
                return json::Error { "duplicate field `at`", member.key_end };
            auto at = read_at(member.value);
            if (!at.ok())
                return at.error();
            mark.at = at.value();
            has_at = true;
        }
    }
    if (!has_fingerprint)
        return json::Error { "missing field `fingerprint`", value.end() };
    if (!has_at)
        return json::Error { "missing field `at`", value.end() };
    return mark;
}

}

Result<void> mark_pages_seen(ProjectState& state)
{
    auto pages = collect_pages(state, read_project_json(*state.store));
    if (!pages.ok())
        return pages.error();
    SeenPairs pairs;
    for (auto const& sources : pages.value().sources) {
        auto page_pairs = source_baselines(sources);
        for (auto& pair : page_pairs)
            pairs.push_back(std::move(pair));
    }
    if (pairs.empty())
        return {};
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
    auto flag = [&](std::string const& key) {
        auto found = settings.find(key);
        return found != settings.end() && found->second.is_bool() && found->second.as_bool();
    };
    return { flag("group_projects"), flag("show_hidden_files"), flag("show_archive") };
}

}

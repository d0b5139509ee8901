#include "project/manifest.h"

#include "json/decode.h"
#include "paths/paths.h"
#include "project/project.h"
#include "project/project_json.h"
#include "project/project_write.h"
#include "util/white_space.h"

#include <array>

namespace tarnwick {

namespace {

constexpr std::array<std::string_view, 5> KNOWN_KEYS { "title", "group", "pages", "pinned", "done" };

bool is_known(std::string_view key)
{
    for (auto known : KNOWN_KEYS) {
        if (key == known)
            return true;
    }
    return false;
}

json::Result<std::optional<std::string>> read_optional_text(json::Value const& value)
{
    if (value.is_null())
        return std::optional<std::string> {};
    if (!value.is_string())
        return json::invalid_type(value, "a string");
    return std::optional<std::string> { value.as_string() };
}

json::Result<std::vector<std::string>> read_pages(json::Value const& value)
{
    if (!value.is_array())
        return json::invalid_type(value, "a sequence");
    std::vector<std::string> pages;
    for (auto const& item : value.as_array()) {
        if (!item.is_string())
            return json::invalid_type(item, "a string");
        pages.push_back(item.as_string());
    }
    return pages;
}

bool is_true_literal(json::Value const& value)
{
    return value.is_bool() && value.as_bool();
}

std::optional<std::string> trimmed_or_cleared(std::string_view text)
{
    auto trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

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

json::Result<Manifest> read_manifest(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed.ok())
        return parsed.error();
    auto const& value = parsed.value();
    if (!value.is_object())
        return json::invalid_type(value, "struct Manifest");

    Manifest manifest;
    std::array<bool, 5> seen {};
    for (auto const& member : value.as_object()) {
        if (!is_known(member.key)) {
            manifest.extra.insert_or_assign(member.key, member.value.canonical());
            continue;
        }
        std::size_t index = 0;
        while (KNOWN_KEYS[index] != member.key)
            ++index;
        if (seen[index])
            return json::duplicate_field(member.key, member.key_end);
        seen[index] = true;
        auto const& field = member.value;
        if (member.key == "title" || member.key == "group") {
            auto text_value = read_optional_text(field);
            if (!text_value.ok())
                return text_value.error();
            (member.key == "title" ? manifest.title : manifest.group) = std::move(text_value).value();
        } else if (member.key == "pages") {
            auto pages = read_pages(field);
            if (!pages.ok())
                return pages.error();
            manifest.pages = std::move(pages).value();
        } else if (member.key == "pinned") {
            manifest.pinned = is_true_literal(field);
        } else {
            manifest.done = is_true_literal(field);
        }
    }
    return manifest;
}

std::string write_manifest(Manifest const& manifest)
{
    json::Value object = json::Value::object();
    if (manifest.title)
        object.push("title", *manifest.title);
    if (manifest.group)
        object.push("group", *manifest.group);
    if (!manifest.pages.empty()) {
        json::Value pages = json::Value::array();
        for (auto const& page : manifest.pages)
            pages.push(json::Value(page));
        object.push("pages", std::move(pages));
    }
    if (manifest.pinned)
        object.push("pinned", true);
    if (manifest.done)
        object.push("done", true);
    for (auto const& [key, value] : manifest.extra)
        object.push(key, value);
    return json::write(object, json::Style::Pretty) + "\n";
}

Result<Manifest> set_manifest(ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<std::vector<std::string>> pages)
{
    auto path = manifest_path();
    if (auto bytes = state.store->read(path); bytes.ok()) {
        auto parsed = read_manifest(json::utf8_lossy(bytes.value()));
        if (!parsed.ok())
            return CoreError::bad_json(path, parsed.error().text());
    }
    auto manifest = read_project_json(*state.store);
    if (title)
        manifest.title = trimmed_or_cleared(*title);
    if (group)
        manifest.group = trimmed_or_cleared(*group);
    if (pages)
        manifest.pages = std::move(*pages);

    auto folder = prepare_folder(state, DATA_FOLDER);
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
    auto const& path = normalized.value();
    for (auto const& part : split_parts(path)) {
        if (auto usable = check_name(part); !usable.ok())
            return CoreError(usable.error());
    }
    if (auto allowed = check_not_archive(path); !allowed.ok())
        return allowed.error();
    if (state.store->kind(path) == PathKind::File)
        return CoreError::not_folder(path);
    if (auto made = state.store->create_dir_all(path); !made.ok())
        return io_error_to_core(made.error());
    return path;
}

}

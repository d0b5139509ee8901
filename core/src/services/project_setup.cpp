#include "services/project_setup.h"

#include "history/timeline_file.h"
#include "paths/paths.h"
#include "project/entry.h"
#include "project/make_folder.h"
#include "project/manifest.h"
#include "project/move_entry.h"
#include "project/project.h"
#include "project/project_json.h"
#include "project/project_write.h"
#include "project/unicode_lower.h"
#include "project/walk_files.h"
#include "recording/recording.h"
#include "recording/recording_store.h"
#include "services/pages.h"
#include "timeline/timeline.h"
#include "util/ascii.h"
#include "util/white_space.h"

#include <array>
#include <vector>

namespace tarnwick {

namespace {

constexpr std::string_view open_fence = "```tarnwick\n";
constexpr std::string_view close_fence = "```\n";

std::string_view spec_lines(ProjectKind kind)
{
    if (kind == ProjectKind::History)
        return "spec: The video\n  Length: \n  Script: \n  Narration: \n";
    return "spec: The video\n  Scene: \n  Loop length: \n  Final length: \n  Sound: \n";
}

std::string block(std::string_view lines)
{
    std::string text(open_fence);
    text.append(lines);
    text.append(close_fence);
    return text;
}

std::string overview_text(std::string_view title, ProjectKind kind)
{
    std::string text = "# " + std::string(title) + "\n\n";
    text += block("status: Just set up\n");
    text += "\n## Needs you\n\n";
    text += block("needs-you:\n- Nothing yet\n");
    text += "\n## Where it stands\n\nYour agent writes where the video is up to here.\n\n";
    text += "## Spec\n\n";
    text += block(spec_lines(kind));
    return text;
}

// The data folder's pages link one level up; a page link is a URL path, so
// the characters that would start an escape, a fragment or a query are
// escaped ('%' first, so the others' escapes stay as they are).
std::string timeline_link(std::string_view folder)
{
    std::string link = "../";
    for (char c : folder) {
        if (c == '%')
            link += "%25";
        else if (c == '#')
            link += "%23";
        else if (c == '?')
            link += "%3F";
        else
            link += c;
    }
    return link;
}

std::string video_text(std::string_view page_name, std::string_view folder, bool repeat)
{
    auto link = timeline_link(folder);
    std::string text = "# " + std::string(page_name) + "\n\n";
    text += "The whole video, then every scene to choose in. Your agent rewrites this page as the project needs.\n\n";
    text += block("video: " + link + "\n" + (repeat ? "  repeat: on\n" : ""));
    text += "\n## Scenes\n\n";
    text += block("scenes: " + link + "\n");
    return text;
}

std::string script_text(std::string_view title)
{
    return "# " + std::string(title)
        + "\n\nThe script goes here. Your agent writes it, and you keep or revert each change.\n";
}

std::string packaging_text()
{
    std::string text = "# Packaging\n\n## Upload\n\n";
    text += block("upload: Not uploaded\n");
    text += "\n## Thumbnails\n\n";
    text += block("gallery: Thumbnail options\n");
    return text;
}

struct Findings {
    std::vector<std::string> timelines;
    bool own_markdown { false };
};

Findings find_candidates(std::vector<Entry> const& walked)
{
    std::vector<std::string> typed_prefixes;
    for (auto const& entry : walked) {
        if (entry.kind == EntryKind::Timeline || entry.kind == EntryKind::Recording)
            typed_prefixes.push_back(entry.path + "/");
    }
    Findings findings;
    for (auto const& entry : walked) {
        if (entry.kind == EntryKind::Timeline) {
            findings.timelines.push_back(entry.path);
            continue;
        }
        if (entry.kind != EntryKind::File || !is_markdown_name(entry.name))
            continue;
        bool inside_typed = false;
        for (auto const& prefix : typed_prefixes)
            inside_typed = inside_typed || entry.path.starts_with(prefix);
        findings.own_markdown = findings.own_markdown || !inside_typed;
    }
    return findings;
}

// Writes one page and adds its file name to the order.
Result<void> write_page(ProjectState& state, std::string const& page_name, std::string const& text,
    std::vector<std::string>& order)
{
    auto file_name = page_name + ".md";
    auto written = write_without_review(state, join_rel(data_folder, file_name), text);
    if (!written.ok())
        return written.error();
    order.push_back(file_name);
    return {};
}

Result<Pages> retitle(ManifestGuard const& held, ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group)
{
    auto changed = set_manifest(held, state, title, group, std::nullopt);
    if (!changed.ok())
        return changed.error();
    return project_pages(state);
}

}

std::optional<ProjectKind> parse_project_kind(std::string_view text)
{
    auto lowered = ascii_lower(trim_white_space(text));
    if (lowered == "history")
        return ProjectKind::History;
    if (lowered == "ambient")
        return ProjectKind::Ambient;
    return std::nullopt;
}

std::string folder_id(std::string_view prefix, std::string_view folder)
{
    std::uint32_t hash = 5381;
    for (unsigned char byte : folder)
        hash = hash * 33 + byte;
    static constexpr std::array<char, 16> digits { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c',
        'd', 'e', 'f' };
    std::string id(prefix);
    for (int shift = 28; shift >= 0; shift -= 4)
        id += digits[(hash >> shift) & 0xf];
    return id;
}

std::string unique_page_name(ProjectState& state, std::string_view base, std::set<std::string>& used)
{
    for (std::uint64_t number = 1;; ++number) {
        std::string candidate(base);
        if (number > 1)
            candidate += " " + std::to_string(number);
        auto file_name = candidate + ".md";
        auto lowered = unicode_lower(file_name);
        if (used.contains(lowered))
            continue;
        if (state.store->kind(join_rel(data_folder, file_name)) != PathKind::Missing)
            continue;
        used.insert(std::move(lowered));
        return candidate;
    }
}

Result<Pages> set_up_project(ProjectState& state, std::optional<std::string_view> title,
    std::optional<std::string_view> group, std::optional<ProjectKind> kind)
{
    // From the first look at the data folder to the manifest written, so a
    // mark or a retitle meanwhile is neither lost nor undone.
    ManifestGuard held(state);
    if (has_data_files(state))
        return retitle(held, state, title, group);

    auto walked = walk_files(state, "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
    if (!walked.ok())
        return walked.error();
    std::erase_if(walked.value(), [](Entry const& entry) { return is_at_or_under(entry.path, data_folder); });
    auto findings = find_candidates(walked.value());

    std::string chosen_title;
    if (title) {
        chosen_title = std::string(*title);
    } else {
        auto manifest = read_project_json(*state.store);
        chosen_title = manifest.title ? *manifest.title : state.name;
    }

    if (findings.timelines.empty()) {
        auto media = prepare_folder(state, "media");
        if (!media.ok())
            return media.error();
        auto existing = read_file_type(*state.store, "media/Video");
        if (existing && *existing == "timeline") {
            findings.timelines.push_back("media/Video");
        } else {
            auto made = create_timeline_folder(state, "media", "Video");
            if (!made.ok())
                return made.error();
            findings.timelines.push_back(std::move(made).value());
        }
    }

    auto data = prepare_folder(state, data_folder);
    if (!data.ok())
        return data.error();

    std::set<std::string> used;
    std::vector<std::string> order;
    if (kind) {
        auto name = unique_page_name(state, "Overview", used);
        auto written = write_page(state, name, overview_text(chosen_title, *kind), order);
        if (!written.ok())
            return written.error();
    }

    bool wants_script = kind ? *kind == ProjectKind::History : !findings.own_markdown;
    std::optional<std::string> script_name;
    if (wants_script)
        script_name = unique_page_name(state, "Script", used);

    bool repeat = kind && *kind == ProjectKind::Ambient;
    for (auto const& timeline : findings.timelines) {
        auto base = findings.timelines.size() == 1 ? std::string("Video") : file_name_of(timeline);
        auto page_name = unique_page_name(state, base, used);
        auto written = write_page(state, page_name, video_text(page_name, timeline, repeat), order);
        if (!written.ok())
            return written.error();
    }

    if (script_name) {
        auto written = write_page(state, *script_name, script_text(chosen_title), order);
        if (!written.ok())
            return written.error();
    }

    if (kind) {
        auto written = write_page(state, unique_page_name(state, "Packaging", used), packaging_text(), order);
        if (!written.ok())
            return written.error();
    }

    auto manifest = set_manifest(held, state, std::string_view(chosen_title), group, std::move(order));
    if (!manifest.ok())
        return manifest.error();
    return project_pages(state);
}

Result<std::string> create_timeline_folder(ProjectState& state, std::string_view parent, std::string_view name)
{
    auto folder = make_folder(state, parent, name);
    if (!folder.ok())
        return folder.error();
    Timeline timeline;
    timeline.id = folder_id("timeline-", folder.value());
    auto saved = save_timeline(state, folder.value(), timeline);
    if (!saved.ok())
        return saved.error();
    return folder;
}

Result<std::string> create_recording_folder(ProjectState& state, std::string_view parent, std::string_view name)
{
    auto folder = make_folder(state, parent, name);
    if (!folder.ok())
        return folder.error();
    Recording recording;
    recording.id = folder_id("recording-", folder.value());
    auto written = write_recording_json(*state.store, folder.value(), recording);
    if (!written.ok())
        return written.error();
    return folder;
}

}

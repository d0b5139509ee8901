#pragma once

// A project's pages as the window lists them, each with the texts that tell
// whether it changed since the person last saw it.

#include "error/core_error.h"
#include "project/entry.h"
#include "project/manifest.h"
#include "timeline/timeline.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick {

class ProjectState;

struct Page {
    Entry entry;
    std::string title;
    // Changed since the person last saw it.
    bool updated { false };
};

// One text whose seen state decides whether a page changed.
struct PageSource {
    // Where its seen text is kept: the page's path, or a timeline folder's.
    std::string key;
    // The file the text comes from (a timeline's metadata.json).
    std::string file;
    std::string text;
    // Present for a timeline.
    std::optional<Timeline> timeline;
};

struct Pages {
    // The data folder holds at least one page.
    bool set_up { false };
    std::optional<std::string> title;
    std::optional<std::string> group;
    std::vector<Page> pages;
    // For each page, in the same order; never sent to the front end.
    std::vector<std::vector<PageSource>> sources;
};

using SeenPairs = std::vector<std::pair<std::string, std::string>>;

// A page's name: the lower-case extension is "md" or "markdown".
[[nodiscard]] bool is_markdown_name(std::string_view name);

// The data folder's entries that count as pages: not hidden, not plain
// folders (timeline and recording folders stay), not "project.json". Empty
// when "tarnwick" is missing or a file; a listing failure is answered.
[[nodiscard]] Result<std::vector<Entry>> list_data_files(ProjectState& state);

// True when list_data_files finds anything; a listing failure counts as an
// empty data folder.
[[nodiscard]] bool has_data_files(ProjectState& state);

// The timeline folders a Markdown page's video and scenes blocks name, each
// once, in the order named; `folder` is the page's folder.
[[nodiscard]] std::vector<std::string> named_timelines(std::string_view text, std::string_view folder);

// A Markdown page's own text, then each timeline its video and scenes blocks
// name (each once); a timeline page's timeline; nothing for anything else.
// What cannot be read or loaded is left out. Never fails.
[[nodiscard]] std::vector<PageSource> page_sources(ProjectState& state, Entry const& entry);

// The timeline with no part's option selected: choosing another option is
// not a change the person has to look at again.
[[nodiscard]] Timeline without_selections(Timeline timeline);

// The (key, text) pairs under which the sources are recorded as seen.
[[nodiscard]] SeenPairs source_baselines(std::vector<PageSource> const& sources);

// The data folder's pages in the manifest's order, or, when it has none, the
// timelines, recordings and Markdown files of a bounded walk of the project
// (four levels, at most 100 pages, at most 2000 entries looked at). Takes the
// seen holder's lock only to copy its map. Fails with a listing's error.
[[nodiscard]] Result<Pages> collect_pages(ProjectState& state, Manifest const& manifest);

}

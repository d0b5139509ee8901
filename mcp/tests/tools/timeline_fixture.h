#pragma once

// An open project holding the timeline "Cut/Timeline" for the timeline
// tools, with what the tests look at besides the answers: the timeline's
// file, its undo history and the files of its media folder.

#include "history/timeline_history.h"
#include "tools_fixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mcp::testing {

// Scene 2 has no length (as an old file may have it) and scene 3 a key
// this program does not know.
inline constexpr std::string_view cut_timeline = R"({"type":"timeline","version":4,"id":"timeline-cut","scenes":[
{"id":"scene-1","title":"Rome burns","duration":4,"parts":[{"id":"part-1","name":"Visuals","options":[{"id":"option-1","path":"media/a.png","label":"Wide"},{"id":"option-2","path":"media/b.png"}],"selectedOptionId":"option-1"}]},
{"id":"scene-2","duration":0,"parts":[{"id":"part-2","name":"Narration","options":[]}]},
{"id":"scene-3","duration":6,"parts":[],"mood":"dark"}]})";

// A picture of one pixel.
inline constexpr std::string_view pixel_png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==";

class TimelineFixture : public ToolsFixture {
protected:
    void SetUp() override
    {
        m_project.emplace(open_project());
        write_file("Cut/Timeline/metadata.json", cut_timeline);
        write_file("media/a.png", "a");
        write_file("media/b.png", "b");
    }

    // The arguments with "timeline": "Cut/Timeline" put first.
    static std::string on_cut(std::string_view arguments)
    {
        std::string with(arguments);
        with.insert(1, with.size() > 2 ? R"("timeline":"Cut/Timeline",)" : R"("timeline":"Cut/Timeline")");
        return with;
    }

    std::string timeline_file() { return read_file("Cut/Timeline/metadata.json"); }

    // Undo and redo steps of the timeline.
    std::string depth(std::string const& timeline = "Cut/Timeline")
    {
        auto counted = history_depth(*m_project, timeline);
        if (!counted.ok())
            return "<" + counted.error().message() + ">";
        return std::to_string(counted.value().undo) + "/" + std::to_string(counted.value().redo);
    }

    // The files under a project folder, as project paths in byte order.
    std::vector<std::string> files_under(std::string const& folder)
    {
        std::vector<std::string> paths;
        std::error_code error;
        auto const root = m_folder.path();
        for (auto const& entry : std::filesystem::recursive_directory_iterator(root / folder, error)) {
            if (entry.is_regular_file())
                paths.push_back(entry.path().lexically_relative(root).generic_string());
        }
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    // An answer's member as compact JSON.
    std::string member_of(json::Value const& result, std::string_view key)
    {
        auto const* structured = result.find("structuredContent");
        if (!structured)
            return "<error> " + text_of(result);
        auto const* member = structured->find(key);
        return member ? json::write(*member) : "<absent>";
    }

    std::optional<Project> m_project;
};

}

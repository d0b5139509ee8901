// Undo, redo and export of a timeline through the tools, on a real project
// folder; export with the real ffmpeg, checked with ffprobe.

#include "test_support/environment.h"
#include "timeline_fixture.h"

#include "find_program.h"
#include "requests/dispatcher.h"
#include "timeline/timeline_json.h"
#include "timeline/timeline_load.h"

#include "process.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

using Effects = std::vector<std::string>;

class HistoryTools : public testing::TimelineFixture {
protected:
    std::string undo(std::string_view timeline = "Cut/Timeline")
    {
        return error_of(call("undo_timeline", R"({"timeline":")" + std::string(timeline) + "\"}"));
    }
    std::string redo() { return error_of(call("redo_timeline", R"({"timeline":"Cut/Timeline"})")); }

    std::string retitle(std::string_view title)
    {
        return error_of(call("update_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","title":")" + std::string(title) + "\"}"));
    }

    bool titled_as_made() { return timeline_file().find("Rome burns") != std::string::npos; }

    // What the window sends through its project request.
    std::string window(std::string_view request)
    {
        auto answer = handle_request(*m_project, request);
        return answer.ok() ? answer.value() : "<" + answer.error().message + ">";
    }
};

bool starts_with(std::string const& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

TEST_F(HistoryTools, UndoAndRedoWalkTheSteps)
{
    call("add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{"title":"A"},{"title":"B"},{"title":"C"}]})");
    m_bridge.clear_calls();
    auto const undone = call("undo_timeline", R"({"timeline":"Cut\\Timeline\\metadata.json"})");
    EXPECT_EQ(member_of(undone, "timeline"), R"("Cut/Timeline")");
    EXPECT_EQ(member_of(undone, "duration"), "10.0");
    EXPECT_EQ(member_of(undone, "scenes").find("scene-4"), std::string::npos);
    EXPECT_EQ(m_bridge.effects(), Effects { R"(["notify_files_changed",["Cut/Timeline"]])" });
    EXPECT_EQ(timeline_file(), write_timeline_json(parse_timeline(testing::cut_timeline).value()));
    EXPECT_EQ(depth(), "0/1");

    m_bridge.clear_calls();
    auto const redone = call("redo_timeline", R"({"timeline":"./Cut/Timeline"})");
    EXPECT_EQ(member_of(redone, "duration"), "22.0");
    EXPECT_NE(member_of(redone, "scenes").find(R"("id":"scene-6","parts":[],"start":18.0,"title":"C")"), std::string::npos);
    EXPECT_EQ(m_bridge.effects(), Effects { R"(["notify_files_changed",["Cut/Timeline"]])" });
    EXPECT_EQ(depth(), "1/0");
    EXPECT_EQ(redo(), "there is nothing to redo on this timeline");

    // A new change ends the redo.
    EXPECT_TRUE(starts_with(undo(), "<answer>"));
    EXPECT_TRUE(starts_with(retitle("New"), "<answer>"));
    m_bridge.clear_calls();
    EXPECT_EQ(redo(), "there is nothing to redo on this timeline");
    EXPECT_TRUE(m_bridge.effects().empty());
}

TEST_F(HistoryTools, AHundredStepsAreKept)
{
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(starts_with(retitle("Title " + std::to_string(i)), "<answer>")) << i;
    EXPECT_EQ(depth(), "100/0");
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(starts_with(undo(), "<answer>")) << i;
    EXPECT_EQ(undo(), "there is nothing to undo on this timeline");
    // The oldest step kept is the timeline after the first change.
    EXPECT_NE(timeline_file().find("\"Title 0\""), std::string::npos);
}

TEST_F(HistoryTools, TheWindowAndTheToolsShareOneHistory)
{
    EXPECT_TRUE(starts_with(retitle("By the agent"), "<answer>"));
    EXPECT_EQ(window(R"({"request":"timelineHistory","path":"Cut/Timeline"})"), R"({"redo":0,"undo":1})");
    EXPECT_NE(window(R"({"request":"undoTimeline","path":"Cut/Timeline/metadata.json"})").find("Rome burns"), std::string::npos);
    EXPECT_TRUE(titled_as_made());
    EXPECT_TRUE(starts_with(redo(), "<answer>"));
    EXPECT_FALSE(titled_as_made());

    EXPECT_NE(window(R"({"request":"editTimeline","path":"Cut/Timeline","op":{"op":"removeScene","sceneId":"scene-2"}})").find("\"applied\""), std::string::npos);
    EXPECT_EQ(depth(), "2/0");
    EXPECT_NE(member_of(call("undo_timeline", R"({"timeline":"Cut/Timeline"})"), "scenes").find("scene-2"), std::string::npos);
    EXPECT_EQ(depth(), "1/1");
}

TEST_F(HistoryTools, ExportRefusalsSendNoProgress)
{
    tarnwick::testing::ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    tarnwick::testing::ScopedEnvironment no_path("PATH", "");
    write_file("Empty/metadata.json", R"({"type":"timeline","version":4,"id":"e","scenes":[{"id":"scene-1","duration":0,"parts":[]},{"id":"scene-2","duration":-1,"parts":[]}]})");
    struct Case {
        std::string_view name;
        std::string_view timeline;
        std::string_view text;
    };
    Case const cases[] = {
        { "no scene takes time, even without ffmpeg", "Empty", "the timeline is empty, so there is nothing to export" },
        { "no ffmpeg", "Cut/Timeline", "exporting needs ffmpeg, which was not found. Install it with your distribution's package manager (`sudo apt install ffmpeg` on Debian and Ubuntu, `sudo pacman -S ffmpeg` on Arch) and export again" },
        { "no timeline", "media", R"("media" is not a timeline)" },
    };
    write_file("Cut/Timeline/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[{"id":"scene-1","duration":1,"parts":[]}]})");
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call("export_timeline", R"({"timeline":")" + std::string(c.timeline) + "\"}")), c.text) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "Cut" / "Exports"));
}

TEST_F(HistoryTools, AFailingFfmpegIsReportedAndLeavesNoFile)
{
    auto const fake = m_config.path() / "ffmpeg";
    m_config.make_file("ffmpeg", "#!/bin/sh\necho 'Unknown encoder libx264' >&2\nexit 1\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    tarnwick::testing::ScopedEnvironment override("TARNWICK_OSSEL_FFMPEG", fake.string());
    write_file("Cut/Timeline/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[{"id":"scene-1","duration":1,"parts":[]}]})");
    EXPECT_EQ(error_of(call("export_timeline", R"({"timeline":"Cut/Timeline"})")), "ffmpeg could not export the timeline: Unknown encoder libx264");
    for (auto const& effect : m_bridge.effects())
        EXPECT_TRUE(starts_with(effect, R"(["notify_export_progress","Cut/Timeline",)")) << effect;
    EXPECT_TRUE(files_under("Cut/Exports").empty());
}

// Runs a program to its end and answers its standard output.
std::optional<std::string> output_of(std::string const& program, std::vector<std::string> const& arguments)
{
    auto process = platform::Process::spawn(program, arguments);
    if (!process.ok())
        return std::nullopt;
    std::string output;
    auto read = process.value().read_output([&](std::string_view chunk) { output.append(chunk); }, [](std::string_view) { });
    auto status = process.value().wait();
    if (!read.ok() || !status.ok() || !status.value().success())
        return std::nullopt;
    return output;
}

TEST_F(HistoryTools, ExportWithFfmpeg)
{
    tarnwick::testing::ScopedEnvironment no_override("TARNWICK_OSSEL_FFMPEG", std::nullopt);
    auto const ffmpeg = find_program("TARNWICK_TEST_NO_OVERRIDE", "ffmpeg");
    auto const ffprobe = find_program("TARNWICK_TEST_NO_OVERRIDE", "ffprobe");
    ASSERT_TRUE(ffmpeg && ffprobe) << "ffmpeg and ffprobe must be installed (Debian package ffmpeg)";
    auto const tone = (m_config.path() / "tone.wav").string();
    ASSERT_TRUE(output_of(*ffmpeg, { "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", tone }));

    auto const added = call("add_scenes", R"({"timeline":"Cut/Timeline","scenes":[)"
                                          R"({"duration":1.5,"parts":[{"name":"Visuals","options":[{"source":")"
            + std::string(testing::pixel_png) + R"("}]},{"name":"Voice","options":[{"source":")" + tone + R"("}]}]},)"
                                                R"({"duration":1}]})");
    ASSERT_EQ(error_of(added).substr(0, 8), "<answer>");
    // Only the new scenes: the fixture's pictures are not real pictures.
    write_file("Cut/Timeline/metadata.json", [&] {
        auto timeline = parse_timeline(timeline_file()).value();
        timeline.scenes.erase(timeline.scenes.begin(), timeline.scenes.begin() + 3);
        return write_timeline_json(timeline);
    }());

    for (std::string_view expected : { "Cut/Exports/Timeline.mp4", "Cut/Exports/Timeline 2.mp4" }) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("export_timeline", R"({"timeline":"Cut/Timeline/metadata.json"})")), R"({"path":")" + std::string(expected) + "\"}");
        auto effects = m_bridge.effects();
        ASSERT_GE(effects.size(), 2u);
        EXPECT_EQ(effects.back(), R"(["notify_files_changed",[")" + std::string(expected) + "\"]]");
        effects.pop_back();
        EXPECT_EQ(effects.back(), R"(["notify_export_progress","Cut/Timeline",1.0])");
        double previous = 0;
        for (auto const& effect : effects) {
            ASSERT_TRUE(starts_with(effect, R"(["notify_export_progress","Cut/Timeline",)")) << effect;
            auto const fraction = std::stod(effect.substr(effect.rfind(',') + 1));
            EXPECT_GE(fraction, previous) << effect;
            EXPECT_LE(fraction, 1.0) << effect;
            previous = fraction;
        }
    }

    auto const film = (m_folder.path() / "Cut" / "Exports" / "Timeline.mp4").string();
    auto const streams = output_of(*ffprobe, { "-v", "error", "-show_entries", "stream=codec_type,codec_name,width,height,r_frame_rate", "-of", "flat", film });
    ASSERT_TRUE(streams);
    EXPECT_NE(streams->find(R"(codec_name="h264")"), std::string::npos) << *streams;
    EXPECT_NE(streams->find("width=1920"), std::string::npos) << *streams;
    EXPECT_NE(streams->find("height=1080"), std::string::npos) << *streams;
    EXPECT_NE(streams->find(R"(r_frame_rate="30/1")"), std::string::npos) << *streams;
    EXPECT_NE(streams->find(R"(codec_type="audio")"), std::string::npos) << *streams;
    auto const format = output_of(*ffprobe, { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", film });
    ASSERT_TRUE(format);
    EXPECT_NEAR(std::stod(*format), 2.5, 0.1);
}

}
}

// The timeline tools for timelines and scenes on a real project folder:
// their answers, what they save, their undo steps and what they tell the
// window.

#include "tools/timeline_answers.h"

#include "timeline_fixture.h"

#include "history/timeline_file.h"
#include "timeline/timeline_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

using Effects = std::vector<std::string>;

class TimelineTools : public testing::TimelineFixture {
protected:
    Effects const cut_changed { R"(["notify_files_changed",["Cut/Timeline"]])" };

    std::string scene_ids()
    {
        auto answer = call("get_timeline", R"({"timeline":"Cut/Timeline"})");
        std::string ids;
        for (auto const& scene : answer.find("structuredContent")->find("scenes")->as_array())
            ids += (ids.empty() ? "" : " ") + scene.find("id")->as_string();
        return ids;
    }
};

TEST_F(TimelineTools, GetTimelineShowsWhereEachSceneStarts)
{
    std::string const answer = R"({"duration":10.0,"id":"timeline-cut","scenes":[)"
                               R"({"duration":4.0,"id":"scene-1","parts":[{"id":"part-1","name":"Visuals","options":[{"id":"option-1","label":"Wide","path":"media/a.png"},{"id":"option-2","path":"media/b.png"}],"selectedOptionId":"option-1"}],"start":0.0,"title":"Rome burns"},)"
                               R"({"duration":0.0,"id":"scene-2","parts":[{"id":"part-2","name":"Narration","options":[]}],"start":4.0},)"
                               R"({"duration":6.0,"id":"scene-3","mood":"dark","parts":[],"start":4.0}],"timeline":"Cut/Timeline"})";
    for (auto path : { "Cut/Timeline", "Cut\\\\Timeline\\\\metadata.json", "./Cut/Timeline/", "Cut//./Timeline/metadata.json" }) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("get_timeline", R"({"timeline":")" + std::string(path) + "\"}")), answer) << path;
        EXPECT_TRUE(m_bridge.effects().empty()) << path;
    }

    write_file("metadata.json", R"({"type":"timeline","version":4,"id":"root","scenes":[]})");
    EXPECT_EQ(answer_of(call("get_timeline", R"({"timeline":""})")), R"({"duration":0.0,"id":"root","scenes":[],"timeline":""})");
}

TEST_F(TimelineTools, AnswersAreBuiltInKeyOrder)
{
    auto timeline = parse_timeline(testing::cut_timeline).value();
    auto const result = json::parse(timeline_result_text("Cut/Timeline", timeline)).value();
    auto const& answer = *result.find("structuredContent");
    EXPECT_EQ(answer, answer.canonical());
    auto part = part_answer(timeline, "part-2");
    EXPECT_EQ(json::write(part), R"({"id":"part-2","name":"Narration","options":[],"sceneId":"scene-2"})");
    EXPECT_TRUE(part_answer(timeline, "part-9").is_null());
    EXPECT_TRUE(scene_answer(timeline.scenes, "scene-9").is_null());

    // A key of the file that the answer fills in itself gives way to it.
    timeline.scenes[2].extra.emplace("start", json::Value("early"));
    EXPECT_EQ(json::write(scene_answer(timeline.scenes, "scene-3")), R"({"duration":6.0,"id":"scene-3","mood":"dark","parts":[],"start":4.0})");
}

TEST_F(TimelineTools, CreateTimeline)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view path;
    };
    Case const cases[] = {
        { "at the root", R"({"name":"Timeline"})", "Timeline" },
        { "a taken name gets a free variant", R"({"name":"Timeline","folder":""})", "Timeline 2" },
        { "a blank folder is the root, the name is trimmed", R"({"folder":"  ","name":" Main "})", "Main" },
        { "the folder is made with its parents", R"({"folder":"Episode 1\\Cuts","name":"Main"})", "Episode 1/Cuts/Main" },
        { "a folder that is not text is the root", R"({"folder":7,"name":"Other"})", "Other" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto const result = call("create_timeline", c.arguments);
        auto const timeline = load_timeline(*m_project, c.path);
        ASSERT_TRUE(timeline.ok()) << c.name;
        EXPECT_EQ(answer_of(result), R"({"duration":0.0,"id":")" + timeline.value().id + R"(","scenes":[],"timeline":")" + std::string(c.path) + "\"}") << c.name;
        EXPECT_EQ(timeline.value().id.size(), 17u) << c.name;
        EXPECT_EQ(m_bridge.effects(), Effects { R"(["notify_files_changed",[")" + std::string(c.path) + "\"]]" }) << c.name;
    }
    EXPECT_EQ(load_timeline(*m_project, "Timeline").value().id, "timeline-99930c9c");

    struct Refusal {
        std::string_view name;
        std::string_view arguments;
        std::string_view text;
    };
    Refusal const refusals[] = {
        { "no name, after the folder is made", R"({"folder":"Made anyway"})", R"("name" is required and must be a string)" },
        { "an empty name", R"({"name":"  "})", "a name cannot be empty" },
        { "a name with a slash", R"({"name":"a/b"})", R"("a/b" is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "the archive at the root", R"({"name":".archive"})", R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "a folder that is a file", R"({"folder":"media/a.png","name":"T"})", R"("media/a.png" is not a folder)" },
    };
    for (auto const& c : refusals) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call("create_timeline", c.arguments)), c.text) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.path() / "Made anyway"));
}

TEST_F(TimelineTools, ListTimelinesLeavesOutTheArchiveAndHiddenFolders)
{
    EXPECT_EQ(answer_of(call("list_timelines")), R"({"timelines":["Cut/Timeline"]})");
    write_file(".archive/Old/metadata.json", testing::cut_timeline);
    write_file(".hidden/Timeline/metadata.json", testing::cut_timeline);
    write_file("Narration/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[],"nextLine":1})");
    write_file("A/B/C/metadata.json", testing::cut_timeline);
    write_file("B/metadata.json", testing::cut_timeline);
    EXPECT_EQ(answer_of(call("list_timelines", R"({"ignored":true})")), R"({"timelines":["A/B/C","B","Cut/Timeline"]})");
    EXPECT_TRUE(m_bridge.effects().empty());

    std::filesystem::remove_all(m_folder.path() / "A");
    std::filesystem::remove_all(m_folder.path() / "B");
    std::filesystem::remove_all(m_folder.path() / "Cut");
    EXPECT_EQ(answer_of(call("list_timelines")), R"({"timelines":[]})");
}

TEST_F(TimelineTools, AddSceneWhereTheIndexSays)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
        std::string_view order;
    };
    Case const cases[] = {
        { "without index at the end, starting where the timeline ended", R"({"title":" Dawn ","script":"It begins.","notes":""})",
            R"({"scene":{"duration":4.0,"id":"scene-4","parts":[],"script":"It begins.","start":10.0,"title":"Dawn"},"sceneId":"scene-4"})",
            "scene-1 scene-2 scene-3 scene-4" },
        { "index 0 starts at 0", R"({"index":0,"duration":2.0004})",
            R"({"scene":{"duration":2.0,"id":"scene-5","parts":[],"start":0.0},"sceneId":"scene-5"})",
            "scene-5 scene-1 scene-2 scene-3 scene-4" },
        { "a negative index is left out", R"({"index":-1})", R"({"scene":{"duration":4.0,"id":"scene-6","parts":[],"start":16.0},"sceneId":"scene-6"})",
            "scene-5 scene-1 scene-2 scene-3 scene-4 scene-6" },
        { "a fraction too, and a duration as text", R"({"index":1.5,"duration":"5"})",
            R"({"scene":{"duration":4.0,"id":"scene-7","parts":[],"start":20.0},"sceneId":"scene-7"})",
            "scene-5 scene-1 scene-2 scene-3 scene-4 scene-6 scene-7" },
        { "an index given as text too; past the end is last", R"({"index":"0"})",
            R"({"scene":{"duration":4.0,"id":"scene-8","parts":[],"start":24.0},"sceneId":"scene-8"})",
            "scene-5 scene-1 scene-2 scene-3 scene-4 scene-6 scene-7 scene-8" },
        { "index 2", R"({"index":2,"parts":[{"name":"Voice","continues":true}]})",
            R"({"scene":{"duration":4.0,"id":"scene-9","parts":[{"continues":true,"id":"part-3","name":"Voice","options":[]}],"start":6.0},"sceneId":"scene-9"})",
            "scene-5 scene-1 scene-9 scene-2 scene-3 scene-4 scene-6 scene-7 scene-8" },
    };
    int steps = 0;
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("add_scene", on_cut(c.arguments))), c.answer) << c.name;
        EXPECT_EQ(m_bridge.effects(), cut_changed) << c.name;
        EXPECT_EQ(scene_ids(), c.order) << c.name;
        EXPECT_EQ(depth(), std::to_string(++steps) + "/0") << c.name;
    }
}

TEST_F(TimelineTools, AddSceneBringsItsMediaInAsOneStep)
{
    auto const arguments = R"({"timeline":"Cut/Timeline","title":"Forum","parts":[)"
                           R"({"name":"Visuals","trim_start":2.5,"options":[{"source":"media/b.png","label":"B"},{"source":")"
        + std::string(testing::pixel_png) + R"(","prompt":"a pixel","model":"m"}]},)"
                                            R"({"name":"Music"}]})";
    EXPECT_EQ(answer_of(call("add_scene", arguments)),
        R"({"scene":{"duration":4.0,"id":"scene-4","parts":[)"
        R"({"id":"part-3","name":"Visuals","options":[{"id":"option-3","label":"B","path":"media/b.png"},{"id":"option-4","model":"m","path":"Cut/Timeline/media/part-3/media.png","prompt":"a pixel"}],"selectedOptionId":"option-3","trimStart":2.5},)"
        R"({"id":"part-4","name":"Music","options":[]}],"start":10.0,"title":"Forum"},"sceneId":"scene-4"})");
    EXPECT_EQ(m_bridge.effects(), cut_changed);
    EXPECT_EQ(depth(), "1/0");
    EXPECT_EQ(files_under("Cut/Timeline/media"), std::vector<std::string> { "Cut/Timeline/media/part-3/media.png" });
}

TEST_F(TimelineTools, AddSceneThatCannotBringAnOptionInAddsNothing)
{
    auto const before = timeline_file();
    auto const arguments = R"({"timeline":"Cut/Timeline","parts":[{"name":"Visuals","options":[{"source":")" + std::string(testing::pixel_png)
        + R"("}]},{"name":"Voice","options":[{"source":"media/none.wav"}]}]})";
    EXPECT_EQ(error_of(call("add_scene", arguments)), R"("media/none.wav" does not exist; nothing was added)");
    EXPECT_TRUE(m_bridge.effects().empty());
    EXPECT_EQ(timeline_file(), before);
    EXPECT_EQ(depth(), "0/0");
    EXPECT_EQ(files_under("Cut"), std::vector<std::string> { "Cut/Timeline/metadata.json" });
}

TEST_F(TimelineTools, AddScenesIsOneChange)
{
    auto const arguments = R"({"timeline":"Cut/Timeline/metadata.json","scenes":[)"
                           R"({"title":"One","duration":1.5,"parts":[{"name":"Visuals","options":[{"source":")"
        + std::string(testing::pixel_png) + R"("},{"source":"media/a.png"}]}]},)"
                                            R"({"title":"Two","index":0},)"
                                            R"({"title":"Three","index":0,"duration":2}]})";
    EXPECT_EQ(answer_of(call("add_scenes", arguments)), R"({"duration":17.5,"sceneIds":["scene-4","scene-5","scene-6"],"timeline":"Cut/Timeline"})");
    EXPECT_EQ(m_bridge.effects(), cut_changed);
    EXPECT_EQ(scene_ids(), "scene-6 scene-5 scene-1 scene-2 scene-3 scene-4");
    EXPECT_EQ(depth(), "1/0");
    EXPECT_NE(member_of(call("get_timeline", R"({"timeline":"Cut/Timeline"})"), "scenes").find(
                  R"({"duration":1.5,"id":"scene-4","parts":[{"id":"part-3","name":"Visuals","options":[{"id":"option-3","path":"Cut/Timeline/media/part-3/media.png"},{"id":"option-4","path":"media/a.png"}],"selectedOptionId":"option-3"}],"start":16.0,"title":"One"})"),
        std::string::npos);

    EXPECT_EQ(answer_of(call("undo_timeline", R"({"timeline":"Cut/Timeline"})")).find("scene-4"), std::string::npos);
    EXPECT_EQ(scene_ids(), "scene-1 scene-2 scene-3");
}

TEST_F(TimelineTools, AddScenesThatFailsAtOneSceneRemovesWhatItBroughtIn)
{
    auto const before = timeline_file();
    auto const arguments = R"({"timeline":"Cut/Timeline","scenes":[)"
                           R"({"parts":[{"name":"Visuals","options":[{"source":")"
        + std::string(testing::pixel_png) + R"("}]}]},)"
                                            R"({"parts":[{"name":"Visuals","options":[{"source":"media/none.png"}]}]}]})";
    EXPECT_EQ(error_of(call("add_scenes", arguments)), R"(scenes[1]: "media/none.png" does not exist; nothing was added)");
    EXPECT_TRUE(m_bridge.effects().empty());
    EXPECT_EQ(timeline_file(), before);
    EXPECT_EQ(files_under("Cut"), std::vector<std::string> { "Cut/Timeline/metadata.json" });
}

TEST_F(TimelineTools, UpdateScene)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view scene;
        std::string_view depth;
    };
    Case const cases[] = {
        { "nothing to change: saved, told, no undo step", R"({"scene_id":"scene-3"})",
            R"({"duration":6.0,"id":"scene-3","mood":"dark","parts":[],"start":4.0})", "0/0" },
        { "texts trimmed, length to the millisecond", R"({"scene_id":"scene-3","title":" Ash ","script":"Smoke.","duration":2.3456})",
            R"({"duration":2.346,"id":"scene-3","mood":"dark","parts":[],"script":"Smoke.","start":4.0,"title":"Ash"})", "1/0" },
        { "blank clears, a number is left out", R"({"scene_id":"scene-3","title":"   ","notes":5,"duration":"9"})",
            R"({"duration":2.346,"id":"scene-3","mood":"dark","parts":[],"script":"Smoke.","start":4.0})", "2/0" },
        { "an earlier scene moves the start", R"({"scene_id":"scene-1","duration":1})",
            R"({"duration":1.0,"id":"scene-1","parts":[{"id":"part-1","name":"Visuals","options":[{"id":"option-1","label":"Wide","path":"media/a.png"},{"id":"option-2","path":"media/b.png"}],"selectedOptionId":"option-1"}],"start":0.0,"title":"Rome burns"})",
            "3/0" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(member_of(call("update_scene", on_cut(c.arguments)), "scene"), c.scene) << c.name;
        EXPECT_EQ(m_bridge.effects(), cut_changed) << c.name;
        EXPECT_EQ(depth(), c.depth) << c.name;
    }
    EXPECT_EQ(member_of(call("get_timeline", R"({"timeline":"Cut/Timeline"})"), "duration"), "3.346");
}

TEST_F(TimelineTools, MoveAndRemoveScenes)
{
    auto const moved = call("move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","index":99})");
    EXPECT_EQ(member_of(moved, "timeline"), R"("Cut/Timeline")");
    EXPECT_EQ(member_of(moved, "duration"), "10.0");
    EXPECT_EQ(scene_ids(), "scene-2 scene-3 scene-1");
    EXPECT_NE(member_of(moved, "scenes").find(R"("id":"scene-1","parts")"), std::string::npos);
    EXPECT_NE(member_of(moved, "scenes").find(R"("start":6.0,"title":"Rome burns")"), std::string::npos);
    EXPECT_EQ(m_bridge.effects(), cut_changed);

    m_bridge.clear_calls();
    call("move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","index":0})");
    EXPECT_EQ(scene_ids(), "scene-1 scene-2 scene-3");
    EXPECT_EQ(depth(), "2/0");

    m_bridge.clear_calls();
    EXPECT_EQ(answer_of(call("remove_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-2"})")), R"({"removed":true})");
    EXPECT_EQ(m_bridge.effects(), cut_changed);
    EXPECT_EQ(scene_ids(), "scene-1 scene-3");
    EXPECT_EQ(error_of(call("remove_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-2"})")), R"(there is no scene "scene-2" in this timeline)");
    EXPECT_EQ(depth(), "3/0");
}

}
}

// The timeline tools for parts and media options on a real project folder:
// each edit is its own undo step and its own notice to the window.

#include "timeline_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

using Effects = std::vector<std::string>;

class PartTools : public testing::TimelineFixture {
protected:
    Effects changed(int times)
    {
        return Effects(static_cast<std::size_t>(times), R"(["notify_files_changed",["Cut/Timeline"]])");
    }

    // The part as get_timeline shows it now.
    std::string part_now(std::string_view part_id)
    {
        auto answer = call("get_timeline", R"({"timeline":"Cut/Timeline"})");
        for (auto const& scene : answer.find("structuredContent")->find("scenes")->as_array()) {
            for (auto const& part : scene.find("parts")->as_array()) {
                if (part.find("id")->as_string() == part_id)
                    return json::write(part);
            }
        }
        return "<no part>";
    }

    std::string undo() { return error_of(call("undo_timeline", R"({"timeline":"Cut/Timeline"})")).substr(0, 8); }
};

TEST_F(PartTools, AddPartWithOptionsIsOneStepForThePartAndOneForEachOption)
{
    auto const arguments = R"({"timeline":"Cut/Timeline","scene_id":"scene-1","name":" Voice ","index":0,"options":[)"
                           R"({"source":"media/b.png","label":"Take B"},{"source":")"
        + std::string(testing::pixel_png) + R"(","prompt":"p"}]})";
    EXPECT_EQ(answer_of(call("add_part", arguments)),
        R"({"part":{"id":"part-3","name":"Voice","options":[{"id":"option-3","label":"Take B","path":"media/b.png"},)"
        R"({"id":"option-4","path":"Cut/Timeline/media/part-3/media.png","prompt":"p"}],"sceneId":"scene-1","selectedOptionId":"option-3"},"partId":"part-3"})");
    EXPECT_EQ(m_bridge.effects(), changed(3));
    EXPECT_EQ(depth(), "3/0");

    EXPECT_EQ(undo(), "<answer>");
    EXPECT_EQ(part_now("part-3"), R"({"id":"part-3","name":"Voice","options":[{"id":"option-3","label":"Take B","path":"media/b.png"}],"selectedOptionId":"option-3"})");
    EXPECT_EQ(undo(), "<answer>");
    EXPECT_EQ(part_now("part-3"), R"({"id":"part-3","name":"Voice","options":[]})");
    EXPECT_EQ(undo(), "<answer>");
    EXPECT_EQ(part_now("part-3"), "<no part>");
    // The decoded file stays where it was brought in.
    EXPECT_EQ(files_under("Cut/Timeline/media"), std::vector<std::string> { "Cut/Timeline/media/part-3/media.png" });
}

TEST_F(PartTools, AddPartThatFailsAtAnOptionKeepsWhatCameBefore)
{
    auto const result = call("add_part",
        R"({"timeline":"Cut/Timeline","scene_id":"scene-2","name":"Music","index":-1,"options":[{"source":"media/a.png"},{"label":"no source"},{"source":"media/b.png"}]})");
    EXPECT_EQ(error_of(result), R"("source" is required and must be a string)");
    EXPECT_EQ(m_bridge.effects(), changed(2));
    // Last, as without index.
    auto const scene = member_of(call("get_timeline", R"({"timeline":"Cut/Timeline"})"), "scenes");
    EXPECT_NE(scene.find(R"({"id":"part-2","name":"Narration","options":[]},{"id":"part-3","name":"Music","options":[{"id":"option-3","path":"media/a.png"}],"selectedOptionId":"option-3"})"),
        std::string::npos);
    EXPECT_EQ(depth(), "2/0");
}

TEST_F(PartTools, AddPartChecksItsOptionsBeforeChangingAnything)
{
    std::pair<std::string_view, std::string_view> const cases[] = {
        { R"({"source":"media/a.png"})", R"("options" must be a list)" },
        { R"([{"source":"media/a.png"},3])", R"(each of "options" must be an object with a source)" },
    };
    for (auto const& [options, text] : cases) {
        auto const arguments = R"({"timeline":"Cut/Timeline","scene_id":"scene-1","name":"A","options":)" + std::string(options) + "}";
        EXPECT_EQ(error_of(call("add_part", arguments)), text);
        EXPECT_TRUE(m_bridge.effects().empty()) << options;
    }
    EXPECT_EQ(answer_of(call("add_part", R"({"timeline":"Cut/Timeline","scene_id":"scene-2","name":"Voice","continues":true})")),
        R"({"part":{"continues":true,"id":"part-3","name":"Voice","options":[],"sceneId":"scene-2"},"partId":"part-3"})");
}

TEST_F(PartTools, UpdatePart)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string part;
        std::string_view depth;
    };
    std::string const options = R"("options":[{"id":"option-1","label":"Wide","path":"media/a.png"},{"id":"option-2","path":"media/b.png"}])";
    auto const part = [&](std::string_view before, std::string_view after) {
        return "{" + std::string(before) + options + R"(,"sceneId":"scene-1","selectedOptionId":"option-1")" + std::string(after) + "}";
    };
    std::string const unchanged = part(R"("id":"part-1","name":"Visuals",)", "");
    std::string const trimmed = part(R"("id":"part-1","name":"Visuals",)", R"(,"trimStart":1.235)");
    std::string const continuing = part(R"("continues":true,"id":"part-1","name":"Visuals",)", R"(,"trimStart":1.235)");
    std::string const renamed = part(R"("id":"part-1","name":"Picture",)", R"(,"trimStart":1.235)");
    Case const cases[] = {
        { "nothing given: no undo step", R"({"part_id":"part-1"})", unchanged, "0/0" },
        { "a trim to the millisecond", R"({"part_id":"part-1","trim_start":1.23456})", trimmed, "1/0" },
        { "continues on", R"({"part_id":"part-1","continues":true})", continuing, "2/0" },
        { "continues as text leaves it on", R"({"part_id":"part-1","continues":"false"})", continuing, "2/0" },
        { "continues off, a name", R"({"part_id":"part-1","continues":false,"name":" Picture "})", renamed, "3/0" },
        { "an index as text is not given", R"({"part_id":"part-1","index":"1"})", renamed, "3/0" },
        { "a trim of 0 removes it", R"({"part_id":"part-1","trim_start":0})", part(R"("id":"part-1","name":"Picture",)", ""), "4/0" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(member_of(call("update_part", on_cut(c.arguments)), "part"), c.part) << c.name;
        EXPECT_EQ(depth(), c.depth) << c.name;
        EXPECT_EQ(m_bridge.effects(), changed(1)) << c.name;
    }
}

TEST_F(PartTools, UpdatePartWithNameAndIndexIsTwoSteps)
{
    call("add_part", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","name":"Voice"})");
    m_bridge.clear_calls();
    auto const moved = call("update_part", R"({"timeline":"Cut/Timeline","part_id":"part-3","name":"Narrator","index":0})");
    EXPECT_EQ(member_of(moved, "part"), R"({"id":"part-3","name":"Narrator","options":[],"sceneId":"scene-1"})");
    EXPECT_EQ(m_bridge.effects(), changed(2));
    EXPECT_EQ(depth(), "3/0");
    auto const scene_parts = [&] {
        auto const answer = call("get_timeline", R"({"timeline":"Cut/Timeline"})");
        std::string names;
        for (auto const& part : answer.find("structuredContent")->find("scenes")->as_array()[0].find("parts")->as_array())
            names += part.find("name")->as_string() + ";";
        return names;
    };
    EXPECT_EQ(scene_parts(), "Narrator;Visuals;");
    undo();
    EXPECT_EQ(scene_parts(), "Visuals;Narrator;");
    undo();
    EXPECT_EQ(scene_parts(), "Visuals;Voice;");
}

TEST_F(PartTools, AddMediaOption)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
    };
    Case const cases[] = {
        { "the first option of a part is selected", R"({"part_id":"part-2","source":"media/a.png","label":" Take 1 "})",
            R"({"optionId":"option-3","part":{"id":"part-2","name":"Narration","options":[{"id":"option-3","label":"Take 1","path":"media/a.png"}],"sceneId":"scene-2","selectedOptionId":"option-3"},"path":"media/a.png"})" },
        { "later ones leave the choice", R"({"part_id":"part-2","source":"./media\\b.png","select":"yes"})",
            R"({"optionId":"option-4","part":{"id":"part-2","name":"Narration","options":[{"id":"option-3","label":"Take 1","path":"media/a.png"},{"id":"option-4","path":"media/b.png"}],"sceneId":"scene-2","selectedOptionId":"option-3"},"path":"media/b.png"})" },
        { "unless select is true", R"({"part_id":"part-2","source":"media/b.png","select":true,"model":"m","prompt":"p"})",
            R"({"optionId":"option-5","part":{"id":"part-2","name":"Narration","options":[{"id":"option-3","label":"Take 1","path":"media/a.png"},{"id":"option-4","path":"media/b.png"},{"id":"option-5","model":"m","path":"media/b.png","prompt":"p"}],"sceneId":"scene-2","selectedOptionId":"option-5"},"path":"media/b.png"})" },
    };
    int steps = 0;
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("add_media_option", on_cut(c.arguments))), c.answer) << c.name;
        EXPECT_EQ(m_bridge.effects(), changed(1)) << c.name;
        EXPECT_EQ(depth(), std::to_string(++steps) + "/0") << c.name;
    }
    // Files in the project are used where they are; nothing was copied.
    EXPECT_TRUE(files_under("Cut/Timeline/media").empty());

    // A file outside the project is copied into the part's media folder.
    m_config.make_file("outside.wav", "RIFF");
    auto const outside = (m_config.path() / "outside.wav").string();
    EXPECT_EQ(member_of(call("add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","source":")" + outside + "\"}"), "path"),
        R"("Cut/Timeline/media/part-1/outside.wav")");
    EXPECT_EQ(member_of(call("add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","source":")" + outside + "\"}"), "path"),
        R"("Cut/Timeline/media/part-1/outside 2.wav")");
    EXPECT_EQ(read_file("Cut/Timeline/media/part-1/outside 2.wav"), "RIFF");
}

TEST_F(PartTools, SelectAndRemoveOptions)
{
    EXPECT_EQ(member_of(call("select_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","option_id":"option-2"})"), "part"),
        R"({"id":"part-1","name":"Visuals","options":[{"id":"option-1","label":"Wide","path":"media/a.png"},{"id":"option-2","path":"media/b.png"}],"sceneId":"scene-1","selectedOptionId":"option-2"})");
    EXPECT_EQ(member_of(call("remove_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","option_id":"option-2"})"), "part"),
        R"({"id":"part-1","name":"Visuals","options":[{"id":"option-1","label":"Wide","path":"media/a.png"}],"sceneId":"scene-1","selectedOptionId":"option-1"})");
    EXPECT_EQ(member_of(call("remove_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","option_id":"option-1"})"), "part"),
        R"({"id":"part-1","name":"Visuals","options":[],"sceneId":"scene-1"})");
    EXPECT_EQ(m_bridge.effects(), changed(3));
    EXPECT_EQ(depth(), "3/0");
    // Their files stay.
    EXPECT_EQ(read_file("media/b.png"), "b");
}

TEST_F(PartTools, RemovePartLeavesItsMedia)
{
    call("add_media_option", (R"({"timeline":"Cut/Timeline","part_id":"part-2","source":")" + std::string(testing::pixel_png) + "\"}").c_str());
    m_bridge.clear_calls();
    EXPECT_EQ(answer_of(call("remove_part", R"({"timeline":"Cut/Timeline","part_id":"part-2"})")), R"({"removed":true})");
    EXPECT_EQ(m_bridge.effects(), changed(1));
    EXPECT_EQ(part_now("part-2"), "<no part>");
    EXPECT_EQ(files_under("Cut/Timeline/media"), std::vector<std::string> { "Cut/Timeline/media/part-2/media.png" });
}

}
}

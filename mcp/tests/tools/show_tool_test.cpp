#include "tools_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

class ShowInApp : public testing::ToolsFixture {
protected:
    void SetUp() override
    {
        open_project();
        write_file("tarnwick/Video.md", "# Video\n");
        write_file("media/shot.png", "png");
        write_file("media/clip.MP4", "mp4");
        write_file("Episode/Timeline/metadata.json",
            R"({"type":"timeline","version":4,"id":"t","scenes":[{"id":"scene-1","duration":4,"parts":[]},{"id":"scene-2","duration":-3,"parts":[]},{"id":"scene-3","duration":6,"parts":[]},{"id":"scene-4","duration":2,"parts":[]}]})");
        write_file("Episode/Narration/metadata.json",
            R"({"type":"recording","version":1,"id":"r","lines":[{"id":"line-1","text":"Rome burns.","takes":[]}],"nextLine":2})");
    }
};

TEST_F(ShowInApp, ChecksInOrderAndShowsNothingOnAFault)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view text;
    };
    Case const cases[] = {
        { "no path", "{}", R"("path" is required and must be a string)" },
        { "leaves the project, even full screen", R"({"path":"../x","full_screen":true})", R"("../x" leaves the project folder)" },
        { "absolute", R"({"path":"/etc/passwd"})", R"("/etc/passwd" is an absolute path; use a path relative to the project folder)" },
        { "missing, even full screen", R"({"path":"media/none.png","full_screen":true})", R"("media/none.png" does not exist)" },
        { "full screen as text", R"({"path":"media/shot.png","full_screen":"true"})", R"("full_screen" must be true or false)" },
        { "full screen with a null scene", R"({"path":"media/shot.png","full_screen":true,"scene_id":null})",
            "full_screen opens a picture or video file; give it no scene_id or line_id" },
        { "full screen on a page", R"({"path":"tarnwick\\Video.md","full_screen":true})",
            "tarnwick/Video.md is not a picture or a video, so it cannot open full screen; show it without full_screen" },
        { "full screen on a folder", R"({"path":"media","full_screen":true})",
            "media is not a picture or a video, so it cannot open full screen; show it without full_screen" },
        { "both ids, one null", R"({"path":"Episode/Timeline","scene_id":"scene-1","line_id":null})",
            "give a scene_id (for a timeline) or a line_id (for a recording), not both" },
        { "scene of a recording", R"({"path":"Episode/Narration","scene_id":"scene-1"})", R"("Episode/Narration" is not a timeline)" },
        { "line of a timeline", R"({"path":"Episode/Timeline","line_id":"line-1"})", R"("Episode/Timeline" is not a recording)" },
        { "unknown scene", R"({"path":"Episode/Timeline","scene_id":"scene-9"})", R"(there is no scene "scene-9" in Episode/Timeline)" },
        { "unknown line", R"({"path":"Episode/Narration/metadata.json","line_id":"line-9"})", R"(there is no line "line-9" in Episode/Narration)" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call("show_in_app", c.arguments)), c.text) << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
}

TEST_F(ShowInApp, ShowsThroughTheBridge)
{
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
        std::string_view effect;
    };
    Case const cases[] = {
        { "a page", R"({"path":"tarnwick/Video.md"})", R"({"show":"tarnwick/Video.md"})", R"(["show_path","tarnwick/Video.md",null])" },
        { "the root", R"({"path":""})", R"({"show":""})", R"(["show_path","",null])" },
        { "full screen null shows plainly", R"({"path":"media/shot.png","full_screen":null})", R"({"show":"media/shot.png"})", R"(["show_path","media/shot.png",null])" },
        { "a picture full screen", R"({"path":"./media/shot.png","full_screen":true})", R"({"fullScreen":true,"show":"media/shot.png"})", R"(["show_full_screen","media/shot.png"])" },
        { "a video full screen", R"({"path":"media/clip.MP4","full_screen":true})", R"({"fullScreen":true,"show":"media/clip.MP4"})", R"(["show_full_screen","media/clip.MP4"])" },
        { "a null scene shows the timeline plainly", R"({"path":"Episode/Timeline","scene_id":null})", R"({"show":"Episode/Timeline"})", R"(["show_path","Episode/Timeline",null])" },
        { "a scene starts after the earlier ones, a negative length counting 0", R"({"path":"Episode/Timeline/metadata.json","scene_id":"scene-4"})",
            R"({"sceneId":"scene-4","show":"Episode/Timeline","start":10.0})", R"(["show_path","Episode/Timeline","scene-4"])" },
        { "a line", R"({"path":"Episode/Narration","line_id":"line-1"})", R"({"lineId":"line-1","show":"Episode/Narration"})", R"(["show_path","Episode/Narration","line-1"])" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(answer_of(call("show_in_app", c.arguments)), c.answer) << c.name;
        EXPECT_EQ(m_bridge.effects(), std::vector<std::string> { std::string(c.effect) }) << c.name;
    }
}

}
}

// Every refusal of the timeline tools' argument readers and of the edits
// they send: the exact text, nothing written, nothing told to the window.

#include "timeline_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::mcp {
namespace {

class TimelineRefusals : public testing::TimelineFixture { };

TEST_F(TimelineRefusals, ArgumentsAndEditsAreRefusedWithTheirTexts)
{
    write_file("Plain/readme.txt", "not a timeline");
    write_file("Old/metadata.json", R"({"type":"timeline","version":9,"id":"t","scenes":[]})");
    struct Case {
        std::string_view tool;
        std::string_view arguments;
        std::string_view text;
    };
    std::string_view const timeline_needed = R"("timeline" is required and must be a string)";
    std::string_view const scene_id_needed = R"("scene_id" is required and must be a string)";
    std::string_view const part_id_needed = R"("part_id" is required and must be a string)";
    std::string_view const part_name = R"(each part needs a "name", e.g. "Visuals" or "Narration")";
    std::string_view const scenes_needed = R"("scenes" is required and must be a list of scenes)";
    std::string_view const index_needed = R"("index" is required and must be a whole number)";
    Case const cases[] = {
        // The timeline argument, read first by every tool that has one.
        { "get_timeline", "{}", timeline_needed },
        { "get_timeline", R"({"timeline":5})", timeline_needed },
        { "get_timeline", R"({"timeline":null})", timeline_needed },
        { "add_scenes", R"({"scenes":5})", timeline_needed },
        { "move_scene", R"({"index":"x"})", timeline_needed },
        { "undo_timeline", "{}", timeline_needed },
        { "redo_timeline", R"({"timeline":["Cut/Timeline"]})", timeline_needed },
        { "export_timeline", "{}", timeline_needed },
        { "get_timeline", R"({"timeline":"Nope"})", R"("Nope" does not exist)" },
        { "update_scene", R"({"timeline":"Plain"})", R"("Plain" is not a timeline)" },
        { "add_part", R"({"timeline":"Plain/readme.txt"})", R"("Plain/readme.txt" is not a timeline)" },
        { "get_timeline", R"({"timeline":"Old"})", "this timeline was written by a newer Tarnwick Ossel (version 9)" },
        { "undo_timeline", R"({"timeline":"Old/metadata.json"})", "this timeline was written by a newer Tarnwick Ossel (version 9)" },
        // Scenes.
        { "update_scene", R"({"timeline":"Cut/Timeline","title":"x"})", scene_id_needed },
        { "update_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-9"})", R"(there is no scene "scene-9" in this timeline)" },
        { "update_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","duration":0.1})", "a scene must last at least 0.25 seconds" },
        { "update_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","duration":-4})", "a scene must last at least 0.25 seconds" },
        { "update_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","duration":1e308})", "duration must be a finite number" },
        { "move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1"})", index_needed },
        { "move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","index":-1})", index_needed },
        { "move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","index":1.5})", index_needed },
        { "move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","index":"2"})", index_needed },
        { "move_scene", R"({"timeline":"Cut/Timeline","index":1})", scene_id_needed },
        { "move_scene", R"({"timeline":"Cut/Timeline","scene_id":"scene-9","index":0})", R"(there is no scene "scene-9" in this timeline)" },
        { "remove_scene", R"({"timeline":"Cut/Timeline"})", scene_id_needed },
        { "remove_scene", R"({"timeline":"Cut/Timeline","scene_id":"Scene-1"})", R"(there is no scene "Scene-1" in this timeline)" },
        // Scene objects: add_scene reads its own arguments as one.
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":{}})", R"("parts" must be a list)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":null})", R"("parts" must be a list)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":5},3]})", R"(each of "parts" must be an object with a name)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":"A"},{"name":" \t"}]})", part_name },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{}]})", part_name },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":"A","options":{"source":"media/a.png"}}]})", R"("options" must be a list)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":"A","options":[{"label":"x"},"media/a.png"]}]})", R"(each of "options" must be an object with a source)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":"A","options":[{"source":"media/a.png"},{"label":"x"}]}]})", R"("source" is required and must be a string)" },
        { "add_scene", R"({"timeline":"Cut/Timeline","duration":0.2})", "a scene must last at least 0.25 seconds; nothing was added" },
        { "add_scene", R"({"timeline":"Cut/Timeline","parts":[{"name":"A","options":[{"source":"media/gone.png"}]}]})", R"("media/gone.png" does not exist; nothing was added)" },
        { "add_scenes", R"({"timeline":"Cut/Timeline"})", scenes_needed },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[]})", scenes_needed },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":{"title":"x"}})", scenes_needed },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{},5]})", "scenes[1] must be an object" },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{},{},{"parts":[{"name":""}]}]})", "scenes[2]: each part needs a \"name\", e.g. \"Visuals\" or \"Narration\"" },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{},{"parts":7}]})", R"(scenes[1]: "parts" must be a list)" },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{},{"duration":0}]})", "scenes[1]: a scene must last at least 0.25 seconds; nothing was added" },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{},{"parts":[{"name":"A","options":[{"source":"../x.png"}]}]}]})",
            R"(scenes[1]: "../x.png" leaves the project folder; nothing was added)" },
        { "add_scenes", R"({"timeline":"Cut/Timeline","scenes":[{"parts":[{"name":"A","options":[{"source":"data:image/png;base64,@@"}]}]}]})",
            "scenes[0]: the data URL is not valid base64: Invalid symbol 64, offset 0.; nothing was added" },
        // Parts.
        { "add_part", R"({"timeline":"Cut/Timeline","options":5})", R"("options" must be a list)" },
        { "add_part", R"({"timeline":"Cut/Timeline","options":[{"source":"media/a.png"},2],"scene_id":"scene-1","name":"A"})", R"(each of "options" must be an object with a source)" },
        { "add_part", R"({"timeline":"Cut/Timeline","name":"A"})", scene_id_needed },
        { "add_part", R"({"timeline":"Cut/Timeline","scene_id":"scene-1"})", part_name },
        { "add_part", R"({"timeline":"Cut/Timeline","scene_id":"scene-1","name":"   "})", part_name },
        { "add_part", R"({"timeline":"Cut/Timeline","scene_id":"scene-9","name":"A"})", R"(there is no scene "scene-9" in this timeline)" },
        { "update_part", R"({"timeline":"Cut/Timeline","name":"A"})", part_id_needed },
        { "update_part", R"({"timeline":"Cut/Timeline","part_id":"part-9"})", R"(there is no part "part-9" in this timeline)" },
        { "update_part", R"({"timeline":"Cut/Timeline","part_id":"part-1","name":" "})", R"(a part needs a name, such as "Visuals" or "Narration")" },
        { "update_part", R"({"timeline":"Cut/Timeline","part_id":"part-1","trim_start":1e308})", "trimStart must be a finite number" },
        { "remove_part", R"({"timeline":"Cut/Timeline"})", part_id_needed },
        { "remove_part", R"({"timeline":"Cut/Timeline","part_id":"part-9"})", R"(there is no part "part-9" in this timeline)" },
        // Options.
        { "add_media_option", R"({"timeline":"Cut/Timeline","source":"media/a.png"})", part_id_needed },
        { "add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-9"})", R"(there is no part "part-9" in this timeline)" },
        { "add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-9","source":"data:image/png;base64,AAAA"})", R"(there is no part "part-9" in this timeline)" },
        { "add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","source":5})", R"("source" is required and must be a string)" },
        { "add_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","source":"media/gone.png"})", R"("media/gone.png" does not exist)" },
        { "select_media_option", R"({"timeline":"Cut/Timeline","option_id":"option-1"})", part_id_needed },
        { "select_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1"})", R"("option_id" is required and must be a string)" },
        { "select_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-2","option_id":"option-1"})", R"(part "part-2" has no option "option-1")" },
        { "remove_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-1","option_id":"option-9"})", R"(part "part-1" has no option "option-9")" },
        { "remove_media_option", R"({"timeline":"Cut/Timeline","part_id":"part-9","option_id":"option-1"})", R"(there is no part "part-9" in this timeline)" },
        // History.
        { "undo_timeline", R"({"timeline":"Cut/Timeline"})", "there is nothing to undo on this timeline" },
        { "redo_timeline", R"({"timeline":"Cut/Timeline/metadata.json"})", "there is nothing to redo on this timeline" },
    };
    auto const before = timeline_file();
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call(c.tool, c.arguments)), c.text) << c.tool << " " << c.arguments;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.tool << " " << c.arguments;
        EXPECT_EQ(timeline_file(), before) << c.tool << " " << c.arguments;
    }
    EXPECT_EQ(depth(), "0/0");
    EXPECT_EQ(files_under("Cut"), std::vector<std::string> { "Cut/Timeline/metadata.json" });
}

}
}

// Hostile paths given to the timeline tools: nothing outside the project is
// read, written or listed, and each answer is the path rules' refusal.

#include "timeline_fixture.h"

#include "util/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick::mcp {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class TimelinePaths : public testing::TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        fs::create_directories(m_outside.path() / "Outside");
        m_outside.make_file("Outside/metadata.json", testing::cut_timeline);
        m_outside.make_file("pic.png", "outside");
        fs::create_directory_symlink(m_outside.path() / "Outside", m_folder.path() / "Link");
        fs::create_symlink(m_outside.path() / "pic.png", m_folder.path() / "out.png");
    }

    // Everything outside the project, with its bytes.
    std::string outside_state()
    {
        std::string state;
        for (auto const& entry : fs::recursive_directory_iterator(m_outside.path())) {
            state += entry.path().string() + "\n";
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                state += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
            }
        }
        return state;
    }

    // A call whose arguments hold bytes no JSON text can carry.
    json::Value call_with(std::string_view tool, std::string_view key, std::string const& path, json::Value arguments)
    {
        arguments.set(std::string(key), json::Value(path));
        return call_tool(tool, arguments.canonical(), m_bridge);
    }

    tarnwick::testing::TempFolder m_outside;
};

struct Hostile {
    std::string name;
    std::string path;
    std::string text;
};

std::vector<Hostile> hostile_paths(fs::path const& outside)
{
    std::string const long_name(5000, 'n');
    return {
        { "parent", "..", R"(".." leaves the project folder)" },
        { "beside", "../x", R"("../x" leaves the project folder)" },
        { "absolute outside", (outside / "Outside").string(), "\"" + (outside / "Outside").string() + "\" is an absolute path; use a path relative to the project folder" },
        // The link guard refuses to read through it.
        { "a link leading out", "Link", R"("Link" is not a timeline)" },
        { "its file through a link leading out", "Link/metadata.json", R"("Link" is not a timeline)" },
        { "out of the archive", ".archive/..", R"(".archive/.." leaves the project folder)" },
        { "NUL", "Cut\0/Timeline"s, "\"Cut\0/Timeline\" leaves the project folder"s },
        { "a very long name", long_name, "\"" + long_name + "\" does not exist" },
        { "not UTF-8", "Cut/\xff\xfe", "\"Cut/\xef\xbf\xbd\xef\xbf\xbd\" does not exist" },
    };
}

TEST_F(TimelinePaths, TimelineArgumentStaysInsideTheProject)
{
    auto const tools = { "get_timeline", "add_scene", "add_scenes", "update_scene", "move_scene", "remove_scene", "add_part",
        "update_part", "remove_part", "add_media_option", "select_media_option", "remove_media_option", "undo_timeline",
        "redo_timeline", "export_timeline" };
    auto const arguments = json::parse_canonical(
        R"({"scenes":[{"title":"x"}],"scene_id":"scene-1","index":0,"part_id":"part-1","option_id":"option-2","name":"A","source":"media/a.png"})")
                               .value();
    auto const before = outside_state();
    for (auto const& c : hostile_paths(m_outside.path())) {
        for (auto const* tool : tools) {
            m_bridge.clear_calls();
            auto const result = call_with(tool, "timeline", c.path, arguments);
            EXPECT_EQ(error_of(result), c.text) << tool << ": " << c.name;
            EXPECT_TRUE(utf8::is_valid(text_of(result))) << tool << ": " << c.name;
            EXPECT_TRUE(m_bridge.effects().empty()) << tool << ": " << c.name;
        }
    }
    EXPECT_EQ(outside_state(), before);
}

// create_timeline's folder is made inside the project or refused, and an
// option's source that names a project path is refused when it leaves the
// project, even through a link (a file outside is copied in only when
// given by its absolute path, which is what importing means).
TEST_F(TimelinePaths, FolderAndSourceStayInsideTheProject)
{
    std::string const long_name(5000, 'n');
    auto const outside = (m_outside.path() / "Outside").string();
    auto const reserved = R"(" is reserved for the project's archive; choose another name (archiving something puts it there))";
    struct Case {
        std::string name;
        std::string path;
        std::string folder_text;
        std::string source_text;
    };
    Case const cases[] = {
        { "parent", "..", R"(".." leaves the project folder)", R"(".." leaves the project folder)" },
        { "beside", "../x", R"("../x" leaves the project folder)", R"("../x" leaves the project folder)" },
        { "absolute outside", outside, "\"" + outside + "\" is an absolute path; use a path relative to the project folder",
            "\"" + outside + "\" does not exist" },
        { "a link leading out", "Link", R"("Link" is not a folder)", R"("Link" is a link to a folder or to something outside the project folder)" },
        { "through a link leading out", "Link/pic.png", R"("Link/pic.png" goes through a link; links into folders are not followed)",
            R"("Link/pic.png" goes through a link; links into folders are not followed)" },
        { "a file link leading out", "out.png", R"("out.png" is not a folder)", R"("out.png" is a link to a folder or to something outside the project folder)" },
        { "out of the archive", ".archive/..", R"(".archive/.." leaves the project folder)", R"(".archive/.." leaves the project folder)" },
        { "the archive in another case", ".ARCHIVE/x", "\".ARCHIVE" + std::string(reserved), R"(".ARCHIVE/x" does not exist)" },
        { "NUL", "Cut\0/x"s, "\"Cut\0/x\" leaves the project folder"s, "\"Cut\0/x\" leaves the project folder"s },
        { "a very long name", long_name, R"("folder" holds a name of 5000 bytes; a file or folder name can be at most 255 bytes)",
            "\"" + long_name + "\" does not exist" },
        { "not UTF-8", "Cut/\xff", "<made inside>", "\"Cut/\xef\xbf\xbd\" does not exist" },
    };
    auto const arguments = json::parse_canonical(R"({"name":"T","timeline":"Cut/Timeline","part_id":"part-1","scene_id":"scene-1"})").value();
    auto const before = outside_state();
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto const made = call_with("create_timeline", "folder", c.path, arguments);
        if (c.folder_text == "<made inside>") {
            EXPECT_EQ(m_bridge.effects(), std::vector<std::string> { "[\"notify_files_changed\",[\"Cut/\xef\xbf\xbd/T\"]]" }) << c.name;
        } else {
            EXPECT_EQ(error_of(made), c.folder_text) << c.name;
            EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
        }

        m_bridge.clear_calls();
        EXPECT_EQ(error_of(call_with("add_media_option", "source", c.path, arguments)), c.source_text) << c.name;
        json::Value option = json::Value::object();
        option.push("source", json::Value(c.path));
        json::Value part = json::parse_canonical(R"({"name":"Visuals"})").value();
        part.set("options", json::Value(json::Array { option }));
        auto scene = arguments;
        scene.set("parts", json::Value(json::Array { part }));
        EXPECT_EQ(error_of(call_tool("add_scene", scene.canonical(), m_bridge)), c.source_text + "; nothing was added") << c.name;
        EXPECT_TRUE(m_bridge.effects().empty()) << c.name;
    }
    EXPECT_EQ(outside_state(), before);
    EXPECT_EQ(depth(), "0/0");
    EXPECT_EQ(files_under("Cut"), (std::vector<std::string> { "Cut/Timeline/metadata.json", "Cut/\xff/T/metadata.json" }));
}

}
}

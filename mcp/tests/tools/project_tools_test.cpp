#include "tools_fixture.h"

#include "services/project_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarnwick::mcp {
namespace {

class ProjectTools : public testing::ToolsFixture {
protected:
    std::string folder(std::string_view name = "") const
    {
        return name.empty() ? m_folder.path().string() : (m_folder.path() / name).string();
    }

    static std::string quoted(std::string const& text)
    {
        std::string out;
        json::write_string(out, text);
        return out;
    }
};

TEST_F(ProjectTools, RefusalTexts)
{
    struct Case {
        std::string_view name;
        std::string_view tool;
        std::string arguments;
        std::string text;
    };
    Case const cases[] = {
        { "create without path", "create_project", "{}", R"("path" is required and must be a string)" },
        { "create with a number", "create_project", R"({"path":5})", R"("path" is required and must be a string)" },
        { "create relative", "create_project", R"({"path":"Rome"})", "Rome is not an absolute path" },
        { "open without path", "open_project", R"({"create":true})", R"("path" is required and must be a string)" },
        { "open relative", "open_project", R"({"path":"Rome","create":true})", "Rome is not an absolute path" },
        { "open missing, create not a boolean", "open_project", R"({"path":)" + quoted(folder("missing")) + R"(,"create":"yes"})",
            "No such file or directory (os error 2)" },
        { "mark with nothing open", "mark_project", R"({"pinned":true})", "no project is open: pass the project's path" },
        { "mark with no mark", "mark_project", R"({"path":"/x"})", "say pinned, done or both" },
        { "mark with null only", "mark_project", R"({"path":"/x","pinned":null})", "say pinned, done or both" },
        { "mark pinned as text", "mark_project", R"({"path":"/x","pinned":"true","done":false})", R"("pinned" must be true or false)" },
        { "mark done as number", "mark_project", R"({"path":"/x","done":1})", R"("done" must be true or false)" },
        { "mark a folder nobody lists", "mark_project", R"({"path":"/nowhere/at/all","done":true})", "/nowhere/at/all is not in the project list" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(error_of(call(c.tool, c.arguments)), c.text) << c.name;
    EXPECT_FALSE(std::filesystem::exists(folder("missing")));
}

TEST_F(ProjectTools, CreateProjectSetsUpOpensAndNotifies)
{
    auto const target = folder("History/Rome");
    auto result = call("create_project", R"({"path":)" + quoted(target) + R"(,"kind":" History ","title":"The fall of Rome","group":"History videos"})");
    ASSERT_FALSE(result.find("isError")->as_bool()) << text_of(result);
    auto const& answer = *result.find("structuredContent");
    EXPECT_EQ(answer.find("open")->as_bool(), true);
    EXPECT_EQ(answer.find("name")->as_string(), "Rome");
    EXPECT_EQ(answer.find("title")->as_string(), "The fall of Rome");
    EXPECT_EQ(answer.find("group")->as_string(), "History videos");
    EXPECT_TRUE(answer.find("setUp")->as_bool());
    std::vector<std::string> titles;
    for (auto const& page : answer.find("pages")->as_array())
        titles.push_back(page.find("title")->as_string());
    EXPECT_EQ(titles, (std::vector<std::string> { "Overview", "Video", "Script", "Packaging" })) << text_of(result);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(target) / "tarnwick" / "project.json"));
    auto const canonical_root = std::filesystem::canonical(target).string();
    EXPECT_EQ(m_bridge.effects(), (std::vector<std::string> {
                                      R"(["open_folder",)" + quoted(target) + ",true]",
                                      R"(["notify_files_changed",[]])",
                                      R"(["notify_projects_changed"])",
                                  }));
    EXPECT_EQ(answer.find("root")->as_string(), canonical_root);

    // Fresh pages are recorded as seen: they are not news to the user.
    auto listed = call("list_pages");
    for (auto const& page : listed.find("structuredContent")->find("pages")->as_array())
        EXPECT_FALSE(page.find("updated")->as_bool()) << json::write(page);
}

TEST_F(ProjectTools, CreateProjectWithAnUnknownKindLeavesTheFolderOpen)
{
    for (auto kind : { "documentary", "", "   " }) {
        auto const target = folder(std::string("kind-") + kind);
        auto const text = std::string(R"(kind is "history" or "ambient", not ")") + kind + "\"";
        EXPECT_EQ(error_of(call("create_project", R"({"path":)" + quoted(target) + R"(,"kind":")" + kind + "\"}")), text);
        EXPECT_TRUE(std::filesystem::is_directory(target));
        ASSERT_TRUE(m_bridge.current_project().has_value());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target) / "tarnwick"));
    }
}

TEST_F(ProjectTools, CreateProjectOnASetUpFolderKeepsWhatWasSeen)
{
    write_file("tarnwick/Notes.md", "# Notes\n");
    m_bridge.open(m_folder.path());
    // The user has not seen Notes.md in this state; creating the project
    // again must not pretend they have.
    auto result = call("create_project", R"({"path":)" + quoted(folder()) + R"(,"title":"Kept"})");
    ASSERT_FALSE(result.find("isError")->as_bool()) << text_of(result);
    auto const& pages = result.find("structuredContent")->find("pages")->as_array();
    ASSERT_EQ(pages.size(), 1u) << text_of(result);
    EXPECT_TRUE(pages[0].find("updated")->as_bool());
    auto const effects = m_bridge.effects();
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(effects[1], R"(["notify_files_changed",[]])");
    EXPECT_EQ(effects[2], R"(["notify_projects_changed"])");
}

TEST_F(ProjectTools, SetProject)
{
    open_project();
    struct Case {
        std::string_view name;
        std::string_view arguments;
        std::string_view answer;
    };
    Case const cases[] = {
        { "title, group and pages", R"({"title":" Rome ","group":"History","pages":["Video.md","Script.md"]})",
            R"({"group":"History","pages":["Video.md","Script.md"],"title":"Rome"})" },
        { "a title that is not a string is not given", R"({"title":5})", R"({"group":"History","pages":["Video.md","Script.md"],"title":"Rome"})" },
        { "empty pages clear the order, empty group clears it", R"({"pages":[],"group":""})", R"({"title":"Rome"})" },
        { "no arguments change nothing", "{}", R"({"title":"Rome"})" },
        { "pages null", R"({"pages":null})", R"(<error> "pages" must be a list of names)" },
        { "pages a text", R"({"pages":"Video.md"})", R"(<error> "pages" must be a list of names)" },
        { "a page that is not a name", R"({"pages":["Video.md",3]})", R"(<error> each of "pages" must be a file name)" },
    };
    for (auto const& c : cases) {
        m_bridge.clear_calls();
        auto const answer = answer_of(call("set_project", c.arguments));
        EXPECT_EQ(answer, c.answer) << c.name;
        if (answer.starts_with("<error>"))
            continue;
        EXPECT_EQ(m_bridge.effects(), (std::vector<std::string> { R"(["notify_files_changed",["tarnwick/project.json"]])", R"(["notify_projects_changed"])" })) << c.name;
    }
    write_file("tarnwick/project.json", "{ not json");
    EXPECT_EQ(error_of(call("set_project", R"({"title":"x"})")),
        R"("tarnwick/project.json" is not valid JSON (key must be a string at line 1 column 3), so it was left as it is; fix it with write_text_file first)");
    EXPECT_EQ(read_file("tarnwick/project.json"), "{ not json");
}

TEST_F(ProjectTools, GetProjectAndListPages)
{
    open_project();
    write_file("tarnwick/Overview.md", "# Overview\n");
    write_file("media/Video/metadata.json", R"({"type":"timeline","version":4,"id":"t","scenes":[]})");
    write_file("Voice/metadata.json", R"({"type":"recording","version":1,"id":"r","lines":[]})");
    write_file(".hidden/Other/metadata.json", R"({"type":"timeline","version":4,"id":"h","scenes":[]})");
    auto const project = project_summary(*m_bridge.current_project());

    auto const answer = answer_of(call("get_project"));
    EXPECT_EQ(answer,
        R"({"name":)" + quoted(project.name) + R"(,"open":true,"pages":[{"entry":{"hidden":false,"kind":"file","media":"text","name":"Overview.md","path":"tarnwick/Overview.md","size":11},"title":"Overview","updated":true}],"recordings":["Voice"],"root":)"
            + quoted(project.root) + R"(,"setUp":true,"timelines":["media/Video"]})");
    EXPECT_EQ(answer_of(call("list_pages")),
        R"({"pages":[{"entry":{"hidden":false,"kind":"file","media":"text","name":"Overview.md","path":"tarnwick/Overview.md","size":11},"title":"Overview","updated":true}],"setUp":true})");
}

TEST_F(ProjectTools, ListProjectsInListOrderWithTheOpenOneMarked)
{
    auto const project = open_project();
    auto const open_root = project_summary(project).root;
    ProjectInfo pinned;
    pinned.name = "pinned";
    pinned.root = "/p/pinned";
    pinned.pinned = true;
    ProjectInfo recent;
    recent.name = "recent";
    recent.root = "/p/recent";
    recent.title = "Recent";
    recent.activity = 1700000000000;
    auto open = project_summary(project);
    m_bridge.set_project_list({ open, recent, pinned });
    EXPECT_EQ(answer_of(call("list_projects")),
        R"({"projects":[{"done":false,"name":"pinned","open":false,"pinned":true,"root":"/p/pinned","setUp":false,"updated":false},)"
        R"({"activity":1700000000000,"done":false,"name":"recent","open":false,"pinned":false,"root":"/p/recent","setUp":false,"title":"Recent","updated":false},)"
        R"({"done":false,"name":)" + quoted(open.name) + R"(,"open":true,"pinned":false,"root":)" + quoted(open_root) + R"(,"setUp":false,"updated":false}]})");
}

TEST_F(ProjectTools, MarkProject)
{
    auto const project = open_project();
    auto const root = project_summary(project).root;
    EXPECT_EQ(answer_of(call("mark_project", R"({"pinned":true})")),
        R"({"project":{"done":false,"name":)" + quoted(project_summary(project).name) + R"(,"pinned":true,"root":)" + quoted(root) + R"(,"setUp":false,"updated":false},"root":)" + quoted(root) + "}");
    EXPECT_EQ(error_of(call("mark_project", R"({"pinned":true,"done":true})")),
        "a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it");

    // A path is resolved to its final form before it is looked up.
    auto const through_link = m_config.path() / "link";
    std::filesystem::create_directory_symlink(m_folder.path(), through_link);
    auto answer = call("mark_project", R"({"path":)" + quoted(through_link.string()) + R"(,"done":true})");
    EXPECT_EQ(answer.find("structuredContent")->find("root")->as_string(), root) << text_of(answer);
    EXPECT_TRUE(answer.find("structuredContent")->find("project")->find("done")->as_bool());
    EXPECT_EQ(m_bridge.effects().back(), R"(["set_project_marks",)" + quoted(root) + ",null,true]");

    // Listed nowhere after the marks: the project is null.
    m_bridge.set_project_list({});
    m_bridge.set_marks_refusal(std::nullopt);
    m_bridge.close();
    m_bridge.set_project_list({});
    EXPECT_EQ(error_of(call("mark_project", R"({"path":"/p/gone","pinned":false})")), "/p/gone is not in the project list");
}

TEST_F(ProjectTools, OpenProjectAnswersTheOpenedFolder)
{
    auto const target = folder("New");
    EXPECT_EQ(error_of(call("open_project", R"({"path":)" + quoted(target) + "}")), "No such file or directory (os error 2)");
    EXPECT_FALSE(std::filesystem::exists(target));
    auto answer = answer_of(call("open_project", R"({"path":)" + quoted(target) + R"(,"create":true})"));
    EXPECT_EQ(answer, R"({"name":"New","open":true,"root":)" + quoted(std::filesystem::canonical(target).string()) + "}");
    EXPECT_EQ(m_bridge.effects().back(), R"(["open_folder",)" + quoted(target) + ",true]");
}

}
}

#include "projects_fixture.h"

#include "lib/project_marks.h"
#include "project/manifest.h"
#include "project/project.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarnwick::shell::testing {
namespace {

using ProjectMarks = ProjectsFixture;

TEST(MarkRule, PinningClearsDoneAndDoneClearsPinned)
{
    struct Case {
        std::optional<bool> pinned;
        std::optional<bool> done;
        Marked old_marks;
        std::optional<Marked> expected;
    };
    Marked const neither { false, false };
    Marked const both { true, true };
    Marked const pinned { true, false };
    Marked const done { false, true };
    Case const cases[] = {
        { {}, {}, pinned, pinned },
        { {}, {}, both, done },
        { {}, false, both, neither },
        { {}, false, pinned, pinned },
        { {}, true, pinned, done },
        { false, {}, both, done },
        { false, {}, pinned, neither },
        { false, false, both, neither },
        { false, true, pinned, done },
        { true, {}, done, pinned },
        { true, false, done, pinned },
        { true, true, neither, std::nullopt },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(apply_marks(c.old_marks, c.pinned, c.done), c.expected)
            << "pinned " << (c.pinned ? int(*c.pinned) : -1) << " done " << (c.done ? int(*c.done) : -1);
    }
}

TEST_F(ProjectMarks, MarksAreWrittenIntoTheProjectsOwnFile)
{
    std::string const root = projects() + "/film";
    write_whole(root + "/tarnwick/project.json", "{\n  \"title\": \"Film\",\n  \"done\": true,\n  \"zeta\": [1, 2]\n}\n");
    open(root);
    m_window->clear();
    EXPECT_EQ(answer_of("project_mark", R"({"path":)" + quoted(root) + R"(,"pinned":true,"done":null})"), "null");
    EXPECT_EQ(read_whole(root + "/tarnwick/project.json"), "{\n  \"title\": \"Film\",\n  \"pinned\": true,\n  \"zeta\": [\n    1,\n    2\n  ]\n}\n");
    EXPECT_EQ(m_window->payloads("projects-changed"), std::vector<std::string> { "null" });
}

TEST_F(ProjectMarks, RefusalsChangeNothingAndSendNothing)
{
    std::string const listed_root = projects() + "/listed";
    write_whole(listed_root + "/tarnwick/project.json", "{\"title\": \"Listed\"}");
    std::string const bad = projects() + "/bad";
    write_whole(bad + "/tarnwick/project.json", "{\"title\": ");
    open(bad);
    open(listed_root);
    m_window->clear();
    struct Case {
        std::string path;
        char const* marks;
        std::string expected;
    };
    Case const cases[] = {
        { projects() + "/unlisted", R"("pinned":true)", "error: " + projects() + "/unlisted is not in the project list" },
        { listed_root, R"("pinned":true,"done":true)",
            "error: a project is pinned or done, not both: pinning it marks it not done, and marking it done unpins it" },
        { bad, R"("done":true)",
            "error: \"tarnwick/project.json\" is not valid JSON (EOF while parsing a value at line 1 column 10), so it was left as it is; fix it with write_text_file first" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer_of("project_mark", R"({"path":)" + quoted(c.path) + "," + c.marks + "}"), c.expected);
    EXPECT_EQ(read_whole(listed_root + "/tarnwick/project.json"), "{\"title\": \"Listed\"}");
    EXPECT_EQ(read_whole(bad + "/tarnwick/project.json"), "{\"title\": ");
    EXPECT_TRUE(m_window->events().empty());
}

TEST_F(ProjectMarks, AListedFolderThatIsGoneCannotBeOpened)
{
    std::string const root = make_project("gone");
    open(root);
    open(make_project("other"));
    ASSERT_TRUE(platform::remove_tree(root).ok());
    EXPECT_EQ(answer_of("project_mark", R"({"path":)" + quoted(root) + R"(,"done":true})"),
        "error: cannot open " + root + ": No such file or directory (os error 2)");
}

TEST_F(ProjectMarks, TheOpenProjectNeedNotBeListedAndGetsItsFileMade)
{
    std::string const root = make_project("fresh");
    open(root);
    write_whole(config_file("projects.json"), "[]");
    EXPECT_EQ(answer_of("project_mark", R"({"path":)" + quoted(root) + R"(,"done":true})"), "null");
    EXPECT_EQ(read_whole(root + "/tarnwick/project.json"), "{\n  \"done\": true\n}\n");
}

// A mark and a retitle of the same project, each a read-change-write of
// project.json, used to be able to overwrite each other with stale values.
// Every state of one root shares one manifest lock now.
TEST_F(ProjectMarks, AMarkAndARetitleAtOnceKeepBoth)
{
    std::string const root = make_project("race", "Start");
    open(root);
    auto other = load_project(root, m_host->reviews_folder().string());
    ASSERT_TRUE(other.ok());
    for (int round = 0; round < 40; ++round) {
        bool const done = round % 2 == 0;
        std::string const title = "Title " + std::to_string(round);
        std::thread marker([&] { ASSERT_TRUE(set_project_marks(*m_host, root, std::nullopt, done).ok()); });
        std::thread titler([&] { ASSERT_TRUE(set_manifest(other.value().state(), std::string_view(title), std::nullopt, std::nullopt).ok()); });
        marker.join();
        titler.join();
        auto manifest = read_manifest(read_whole(root + "/tarnwick/project.json"));
        ASSERT_TRUE(manifest.ok());
        ASSERT_EQ(manifest.value().title, title) << round;
        ASSERT_EQ(manifest.value().done, done) << round;
    }
}

}
}

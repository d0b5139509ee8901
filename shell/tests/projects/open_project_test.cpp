#include "projects_fixture.h"

#include "history/edit_history.h"
#include "services/project_summary.h"
#include "test_support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

namespace tarnwick::shell::testing {
namespace {

using OpenProject = ProjectsFixture;

TEST_F(OpenProject, OpeningMakesTheFolderCurrentAndTellsTheWindow)
{
    std::string const root = make_project("Film", "Film Title");
    std::string const opened = R"({"name":"Film","root":)" + quoted(root)
        + R"(,"title":"Film Title","setUp":false,"updated":false,"pinned":false,"done":false})";
    EXPECT_EQ(answer_of("project_open", R"({"path":)" + quoted(root + "/") + "}"), opened);
    EXPECT_EQ(m_window->allowed(), std::vector<std::string> { root });
    EXPECT_EQ(m_window->payloads("project-opened"), std::vector<std::string> { opened });
    EXPECT_EQ(m_window->raised(), 0);
    EXPECT_EQ(read_path_list(config_folder(), "projects.json").value(), std::vector<std::string> { root });
}

TEST_F(OpenProject, AFolderNewToTheListHasItsPagesSeenAndAListedOneDoesNot)
{
    std::string const root = make_set_up_project("seen", "Seen");
    open(root);
    EXPECT_EQ(field(listed().at(0), "updated"), "false");
    write_whole(root + "/tarnwick/Status.md", "# Changed while the app was closed\n");
    open(root);
    EXPECT_EQ(field(listed().at(0), "updated"), "true");
}

TEST_F(OpenProject, ReopeningTheOpenFolderGivesAFreshState)
{
    std::string const root = make_project("again");
    open(root);
    open(make_project("second"));
    open(root);
    auto const first = m_host->current_project().value();
    first.state().histories.emplace("media/Video", std::make_shared<EditHistory>());
    auto const order = read_whole(config_file("projects.json"));
    open(root);
    auto const second = m_host->current_project().value();
    EXPECT_NE(&first.state(), &second.state());
    EXPECT_TRUE(second.state().histories.empty());
    EXPECT_EQ(read_whole(config_file("projects.json")), order);
}

TEST_F(OpenProject, OpeningRemovesWhatKilledWritersLeftAndKeepsTheRest)
{
    std::string const root = make_set_up_project("crashed", "Crashed");
    // The id of a process that has ended.
    pid_t const child = tarnwick::testing::run_forked({}).pid;
    ASSERT_GT(child, 0);
    std::string const dead = std::to_string(child);
    std::string const live = std::to_string(::getpid());
    std::vector<std::string> const left {
        root + "/tarnwick/.Video.md." + dead + ".3.tmp",
        root + "/media/Video/.tarnwick-" + dead + ".0.import",
        root + "/media/.tarnwick-" + dead + ".1.import/Cuts/a.txt",
        root + "/media/Exports/.Video.mp4." + dead + ".0123456789abcdef0123456789abcdef.partial.mp4",
        config_folder() + "/reviews/.0123456789abcdef.json." + dead + ".0.tmp",
    };
    std::vector<std::string> const kept {
        root + "/tarnwick/.Video.md." + live + ".4.tmp",
        root + "/media/Video/.notes." + dead + ".txt",
        root + "/media/Video/take." + dead + ".1.tmp",
    };
    for (auto const& path : left)
        write_whole(path, "half");
    for (auto const& path : kept)
        write_whole(path, "someone's");
    open(root);
    for (auto const& path : left)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (auto const& path : kept)
        EXPECT_EQ(read_whole(path), "someone's") << path;
}

TEST_F(OpenProject, AFileCannotBeOpenedAndThePreviousProjectStays)
{
    std::string const root = make_project("kept");
    open(root);
    write_whole(projects() + "/notes.txt", "x");
    std::string const file = projects() + "/notes.txt";
    EXPECT_EQ(answer_of("project_open", R"({"path":)" + quoted(file) + "}"), "error: cannot open " + file + ": " + file + " is not a folder");
    EXPECT_EQ(m_host->current_project()->root(), root);
    EXPECT_EQ(read_path_list(config_folder(), "projects.json").value(), std::vector<std::string> { root });
}

TEST_F(OpenProject, ARelativePathIsResolvedAgainstTheWorkingFolder)
{
    std::string const root = make_project("relative");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(projects().c_str()), 0);
    auto answer = answer_of("project_open", R"({"path":"relative"})");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_NE(answer.find(quoted(root)), std::string::npos) << answer;
}

// Openings that overlap (the person's and an agent's) run one after the
// other: the list keeps every one of them and the current project is the
// one being watched.
TEST_F(OpenProject, OverlappingOpeningsAreSerialised)
{
    std::vector<std::string> roots;
    for (int i = 0; i < 12; ++i)
        roots.push_back(make_project("p" + std::to_string(i)));
    std::vector<std::thread> openers;
    for (auto const& root : roots)
        openers.emplace_back([&, root] { ASSERT_TRUE(open_project_folder(*m_host, root).ok()); });
    for (auto& opener : openers)
        opener.join();
    auto listed = read_path_list(config_folder(), "projects.json").value();
    EXPECT_EQ(listed.size(), roots.size());
    auto const current = m_host->current_project()->root();
    EXPECT_EQ(listed.front(), current);

    m_window->clear();
    write_whole(current + "/watched.txt", "x");
    ASSERT_TRUE(m_window->wait_for("fs-changed"));
    EXPECT_EQ(m_window->payloads("fs-changed").front(), R"({"paths":["watched.txt"]})");
}

}
}

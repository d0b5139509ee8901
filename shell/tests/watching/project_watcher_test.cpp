#include "../support/shell_fixture.h"

#include "lib/open_project.h"
#include "lib/project_watcher.h"

#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using namespace std::chrono_literals;

TEST(ChangePaths, AreProjectPathsComparedPartByPart)
{
    struct Case {
        char const* changed;
        std::optional<std::string> expected;
    };
    Case const cases[] = {
        { "/p/root/sub/file.txt", "sub/file.txt" },
        { "/p/root", "" },
        { "/p/root/", "" },
        { "/p//root//a", "a" },
        { "/p/rootless/a", std::nullopt },
        { "/p/other", std::nullopt },
        { "/p/root/\xff.txt", "\xef\xbf\xbd.txt" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(relative_change_path("/p/root", c.changed), c.expected) << c.changed;
}

TEST(ChangePaths, ABatchIsSortedByBytesWithoutRepeatsAndLimited)
{
    std::vector<std::string> changed { "/r/a/b", "/r/a.md", "/r/B.md", "/r/a.md", "/elsewhere/x", "/r" };
    EXPECT_EQ(batch_paths("/r", changed, false), (std::vector<std::string> { "", "B.md", "a.md", "a/b" }));
    EXPECT_EQ(batch_paths("/r", changed, true), std::vector<std::string> {});

    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("/r/f" + std::to_string(i));
    EXPECT_EQ(batch_paths("/r", many, false).size(), 200u);
    many.push_back("/r/one-more");
    EXPECT_EQ(batch_paths("/r", many, false), std::vector<std::string> {});
    std::vector<std::string> repeated;
    for (int i = 0; i < 300; ++i)
        repeated.push_back("/r/f" + std::to_string(i % 10));
    EXPECT_EQ(batch_paths("/r", repeated, false).size(), 10u);
}

// The kernel's inotify with real writers, through the forwarding thread:
// what the window receives.
class Watched : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_root = make_project("film");
        auto opened = open_project_folder(*m_host, m_root);
        ASSERT_TRUE(opened.ok());
        m_window->clear();
    }

    // The fs-changed payloads once changes have been quiet for a while
    // after the first one.
    std::vector<std::string> batches(std::size_t at_least = 1)
    {
        EXPECT_TRUE(m_window->wait_for("fs-changed", at_least));
        std::this_thread::sleep_for(quiet_period * 4);
        return m_window->payloads("fs-changed");
    }

    int run(std::string const& program, std::vector<std::string> const& arguments)
    {
        auto status = platform::run_silently(program, arguments);
        return status.ok() && status.value().code ? *status.value().code : -1;
    }

    std::string m_root;
};

TEST_F(Watched, ACopiedInTreeOfFiveThousandFilesIsOneReloadEverything)
{
    std::string const source = m_scratch / "tree";
    for (int folder = 0; folder < 50; ++folder) {
        for (int file = 0; file < 100; ++file)
            write_whole(source + "/f" + std::to_string(folder) + "/n" + std::to_string(file) + ".txt", "x");
    }
    ASSERT_EQ(run("/bin/cp", { "-r", source, m_root + "/tree" }), 0);
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":[]})" });
}

TEST_F(Watched, AThreeFileEditGivesExactlyThoseSortedPaths)
{
    write_whole(m_root + "/b.md", "1");
    write_whole(m_root + "/a/z.txt", "1");
    write_whole(m_root + "/B.md", "1");
    (void)batches();
    m_window->clear();
    ASSERT_EQ(run("/bin/sh", { "-c", "cd '" + m_root + "' && echo 2 >> b.md && echo 2 >> a/z.txt && echo 2 >> B.md" }), 0);
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":["B.md","a/z.txt","b.md"]})" });
}

TEST_F(Watched, RepeatedWritesCloseTogetherAreOneEvent)
{
    for (int i = 0; i < 3; ++i) {
        write_whole(m_root + "/sub/file.txt", std::to_string(i));
        std::this_thread::sleep_for(30ms);
    }
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":["sub","sub/file.txt"]})" });
}

TEST_F(Watched, ChangesArrivingSteadilyAreGatheredUntilTheyPause)
{
    // Each write well inside the quiet period, so a loaded machine does not
    // stretch a gap past it; together they last more than twice as long.
    for (int i = 0; i < 12; ++i) {
        write_whole(m_root + "/steady.txt", std::to_string(i));
        std::this_thread::sleep_for(quiet_period / 5);
    }
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":["steady.txt"]})" });
}

TEST_F(Watched, GitCheckoutAndRsyncAreReported)
{
    auto git = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), { "-C", m_root, "-c", "user.name=t", "-c", "user.email=t@t" });
        return run("/usr/bin/git", arguments);
    };
    ASSERT_EQ(git({ "init", "-q", "-b", "main" }), 0);
    write_whole(m_root + "/tarnwick/Status.md", "one");
    ASSERT_EQ(git({ "add", "." }), 0);
    ASSERT_EQ(git({ "commit", "-q", "-m", "one" }), 0);
    ASSERT_EQ(git({ "checkout", "-q", "-b", "other" }), 0);
    write_whole(m_root + "/tarnwick/Status.md", "two");
    write_whole(m_root + "/tarnwick/Script.md", "script");
    ASSERT_EQ(git({ "add", "." }), 0);
    ASSERT_EQ(git({ "commit", "-q", "-m", "two" }), 0);
    (void)batches();
    m_window->clear();

    ASSERT_EQ(git({ "checkout", "-q", "main" }), 0);
    auto checkout = batches();
    ASSERT_FALSE(checkout.empty());
    // git rewrites its index and refs too; the pages it changed are there.
    EXPECT_NE(checkout.back().find("\"tarnwick/Status.md\""), std::string::npos) << checkout.back();
    EXPECT_NE(checkout.back().find("\"tarnwick/Script.md\""), std::string::npos) << checkout.back();
    m_window->clear();

    std::string const source = m_scratch / "sync";
    write_whole(source + "/tarnwick/Status.md", "synced");
    ASSERT_EQ(run("/usr/bin/rsync", { "-r", source + "/", m_root + "/" }), 0);
    auto synced = batches();
    ASSERT_FALSE(synced.empty());
    EXPECT_NE(synced.back().find("\"tarnwick/Status.md\""), std::string::npos) << synced.back();
}

TEST_F(Watched, AChangeOfTheRootItselfIsTheEmptyPath)
{
    ASSERT_EQ(::chmod(m_root.c_str(), 0750), 0);
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":[""]})" });
}

// A fresh clone or a restore deletes the project's folder and makes it
// again: the window is told while it is gone, and watching goes on in the
// folder made anew.
TEST_F(Watched, AFolderThatGoesAndComesBackIsWatchedAgain)
{
    struct Case {
        char const* name;
        std::string take_away;
        std::string bring_back;
    };
    std::string const root = "'" + m_root + "'";
    std::string const parent = "'" + projects() + "'";
    Case const cases[] = {
        { "deleted and made again", "rm -rf " + root, "mkdir " + root + " && echo 1 > " + root + "/back.txt" },
        { "moved away and a copy moved in", "mv " + root + " " + root + ".old",
            "mkdir " + root + ".new && echo 1 > " + root + ".new/back.txt && mv " + root + ".new " + root + " && rm -rf " + root + ".old" },
        { "its parent deleted and made again", "rm -rf " + parent, "mkdir -p " + root },
    };
    std::string const gone = R"({"root":")" + m_root + R"(","missing":true})";
    std::string const back = R"({"root":")" + m_root + R"(","missing":false})";
    for (auto const& c : cases) {
        m_window->clear();
        ASSERT_EQ(run("/bin/sh", { "-c", c.take_away }), 0) << c.name;
        ASSERT_TRUE(m_window->wait_for("project-folder", 1)) << c.name;
        EXPECT_EQ(m_window->payloads("project-folder"), std::vector<std::string> { gone }) << c.name;
        ASSERT_EQ(run("/bin/sh", { "-c", c.bring_back }), 0) << c.name;
        ASSERT_TRUE(m_window->wait_for("project-folder", 2)) << c.name;
        EXPECT_EQ(m_window->payloads("project-folder").back(), back) << c.name;
        EXPECT_EQ(batches(2).back(), R"({"paths":[]})") << c.name;

        m_window->clear();
        write_whole(m_root + "/after.txt", c.name);
        EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":["after.txt"]})" }) << c.name;
        EXPECT_EQ(m_window->payloads("project-folder"), std::vector<std::string> {}) << c.name;
    }
}

TEST_F(Watched, AfterAnotherFolderOpensTheFirstIsNoLongerWatched)
{
    std::string const second = make_project("second");
    ASSERT_TRUE(open_project_folder(*m_host, second).ok());
    m_window->clear();
    write_whole(m_root + "/ignored.txt", "x");
    write_whole(second + "/seen.txt", "x");
    EXPECT_EQ(batches(), std::vector<std::string> { R"({"paths":["seen.txt"]})" });
}

// A batch the previous project's watcher was still gathering used to be
// sent after the next project had opened, naming paths of the old root;
// the window would take them for the new project's.
TEST_F(Watched, ABatchOfThePreviousProjectIsDroppedWhenTheNextOneOpens)
{
    std::string const second = make_project("second");
    write_whole(m_root + "/old.txt", "x");
    ASSERT_TRUE(open_project_folder(*m_host, second).ok());
    std::this_thread::sleep_for(quiet_period * 5);
    EXPECT_EQ(m_window->payloads("fs-changed"), std::vector<std::string> {});
    EXPECT_EQ(m_window->payloads("project-opened").size(), 1u);
}

}
}

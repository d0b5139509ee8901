#include "directory_watcher.h"
#include "file_io.h"
#include "file_system.h"
#include "folders.h"
#include "process.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick::platform {
namespace {

using namespace std::chrono_literals;

// The kernel's inotify with real writers (cp, git, rsync, mv): what they do
// must show up as paths, and nothing may be lost silently.
class Watching : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_scratch_folder / "project";
        ASSERT_TRUE(create_directory(m_root).ok());
    }
    void TearDown() override
    {
        m_watcher.reset();
    }

    std::string at(std::string const& relative) const { return m_root + "/" + relative; }
    void put(std::string const& path, std::string const& content = "x") const
    {
        ASSERT_TRUE(create_directories(parent_path(path)).ok());
        ASSERT_TRUE(write_file(path, content, CreateMode::Truncate).ok());
    }

    void start(WatchOptions options = {})
    {
        auto started = DirectoryWatcher::start(m_root, [this](TreeChange change) {
            std::lock_guard lock(m_mutex);
            for (auto& path : change.paths)
                m_seen.insert(std::move(path));
            m_incomplete = m_incomplete || change.incomplete;
            ++m_reports;
            m_changed.notify_all();
        }, options);
        ASSERT_TRUE(started.ok()) << os_error_text(started.error().code);
        m_watcher = std::move(started.value());
    }

    // Waits (a generous while, never as a measurement) until every path
    // has been reported.
    bool saw_all(std::vector<std::string> const& paths)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] {
            for (auto const& path : paths) {
                if (!m_seen.contains(path))
                    return false;
            }
            return true;
        });
    }

    bool saw_incomplete()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 20s, [&] { return m_incomplete; });
    }

    int run(std::string const& program, std::vector<std::string> const& arguments) const
    {
        auto spawned = Process::spawn(program, arguments, { StreamMode::Null, StreamMode::Null, StreamMode::Null });
        if (!spawned.ok())
            return -1;
        auto status = spawned.value().wait();
        return status.ok() && status.value().code ? *status.value().code : -1;
    }

    tarnwick::testing::TempFolder m_scratch_folder;
    std::string const m_scratch { m_scratch_folder.path().string() };
    std::string m_root;
    std::unique_ptr<DirectoryWatcher> m_watcher;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_seen;
    bool m_incomplete { false };
    int m_reports { 0 };
};

TEST_F(Watching, ReportsEveryKindOfChangeBelowTheRoot)
{
    put(at("sub/deep/old.txt"));
    put(at("sub/kept.txt"));
    put(at("gone.txt"));
    start();
    EXPECT_EQ(m_watcher->watched_folders(), 3u);

    put(at("new.txt"));
    put(at("sub/kept.txt"), "changed");
    ASSERT_TRUE(remove_file(at("gone.txt")).ok());
    ASSERT_TRUE(rename_replacing(at("sub/deep/old.txt"), at("sub/renamed.txt")).ok());
    ASSERT_EQ(::chmod(at("sub").c_str(), 0700), 0);
    EXPECT_TRUE(saw_all({ at("new.txt"), at("sub/kept.txt"), at("gone.txt"), at("sub/deep/old.txt"),
        at("sub/renamed.txt"), at("sub") }));
}

TEST_F(Watching, AFolderMadeOrMovedInIsWatchedAndWhatItHoldsIsReported)
{
    start();
    // mkdir -p and the files inside land before the watcher can watch the
    // new folder; the scan of the new folder must still find them.
    ASSERT_EQ(run("/bin/sh", { "-c", "mkdir -p '" + at("a/b/c") + "' && touch '" + at("a/b/c/early.txt") + "'" }), 0);
    put(m_scratch + "/outside/inner/file.txt");
    ASSERT_TRUE(rename_replacing(m_scratch + "/outside", at("moved-in")).ok());
    ASSERT_TRUE(saw_all({ at("a"), at("a/b"), at("a/b/c"), at("a/b/c/early.txt"), at("moved-in"),
        at("moved-in/inner"), at("moved-in/inner/file.txt") }));

    // Both new folders are watched now: later changes inside them count.
    put(at("a/b/c/later.txt"));
    put(at("moved-in/inner/later.txt"));
    EXPECT_TRUE(saw_all({ at("a/b/c/later.txt"), at("moved-in/inner/later.txt") }));
}

TEST_F(Watching, AFolderMovedWithinTheTreeReportsBothNamesAndKeepsWatching)
{
    put(at("from/inner/file.txt"));
    start();
    ASSERT_TRUE(rename_replacing(at("from"), at("to")).ok());
    ASSERT_TRUE(saw_all({ at("from"), at("to"), at("to/inner/file.txt") }));
    put(at("to/inner/after.txt"));
    EXPECT_TRUE(saw_all({ at("to/inner/after.txt") }));

    // Moved out, it is no longer followed and no longer holds watches.
    ASSERT_TRUE(rename_replacing(at("to"), m_scratch + "/away").ok());
    ASSERT_TRUE(saw_all({ at("to") }));
    put(m_scratch + "/away/inner/outside.txt");
    put(at("marker.txt"));
    ASSERT_TRUE(saw_all({ at("marker.txt") }));
    std::lock_guard lock(m_mutex);
    EXPECT_FALSE(m_seen.contains(at("to/inner/outside.txt")));
    EXPECT_FALSE(m_seen.contains(m_scratch + "/away/inner/outside.txt"));
    EXPECT_EQ(m_watcher->watched_folders(), 1u);
}

TEST_F(Watching, ACopiedInTreeOfFiveThousandFilesLosesNone)
{
    std::string const source = m_scratch + "/tree";
    std::vector<std::string> expected;
    for (int folder = 0; folder < 50; ++folder) {
        for (int file = 0; file < 100; ++file) {
            std::string const relative = "f" + std::to_string(folder) + "/n" + std::to_string(file) + ".txt";
            put(source + "/" + relative);
            expected.push_back(at("tree/" + relative));
        }
    }
    start();
    ASSERT_EQ(run("/bin/cp", { "-r", source, m_root }), 0);
    EXPECT_TRUE(saw_all(expected));
}

TEST_F(Watching, GitCheckoutAndRsyncAreReported)
{
    auto git = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), { "-C", m_root, "-c", "user.name=t", "-c", "user.email=t@t" });
        return run("/usr/bin/git", arguments);
    };
    ASSERT_EQ(git({ "init", "-q", "-b", "main" }), 0);
    put(at("page.md"), "one");
    put(at("media/clip.txt"), "clip");
    ASSERT_EQ(git({ "add", "." }), 0);
    ASSERT_EQ(git({ "commit", "-q", "-m", "one" }), 0);
    ASSERT_EQ(git({ "checkout", "-q", "-b", "other" }), 0);
    put(at("page.md"), "two");
    put(at("media/new.txt"), "new");
    ASSERT_EQ(git({ "add", "." }), 0);
    ASSERT_EQ(git({ "commit", "-q", "-m", "two" }), 0);

    start();
    ASSERT_EQ(git({ "checkout", "-q", "main" }), 0);
    EXPECT_TRUE(saw_all({ at("page.md"), at("media/new.txt") }));

    std::string const source = m_scratch + "/sync";
    put(source + "/page.md", "synced");
    put(source + "/extra/a.txt", "a");
    ASSERT_EQ(run("/usr/bin/rsync", { "-r", source + "/", m_root + "/" }), 0);
    EXPECT_TRUE(saw_all({ at("page.md"), at("extra"), at("extra/a.txt") }));
}

TEST_F(Watching, ChangesToTheRootItselfNameTheRoot)
{
    start();
    ASSERT_EQ(::chmod(m_root.c_str(), 0750), 0);
    EXPECT_TRUE(saw_all({ m_root }));
}

TEST_F(Watching, SpentWatchesMakeAnIncompleteReportInsteadOfSilence)
{
    put(at("one/file.txt"));
    put(at("two/file.txt"));
    start(WatchOptions { .watch_limit = 2 });
    // The root and one folder are watched; the other is not.
    EXPECT_EQ(m_watcher->watched_folders(), 2u);
    EXPECT_TRUE(saw_incomplete());
}

TEST_F(Watching, ANewFolderBeyondTheWatchLimitIsReportedAsIncomplete)
{
    start(WatchOptions { .watch_limit = 1 });
    put(at("late/file.txt"));
    EXPECT_TRUE(saw_all({ at("late") }));
    EXPECT_TRUE(saw_incomplete());
}

TEST_F(Watching, AnOverflowingQueueIsReportedAsIncomplete)
{
    // The first report is held, so the kernel's queue (16384 events by
    // default) fills up while the writer goes on. Distinct names: the kernel
    // folds an event into an identical one just before it.
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool open = false;
    // The callback uses the gate: the watcher ends before the gate does,
    // and an early return opens it first so the watcher's thread can end.
    struct StopFirst {
        std::function<void()> stop;
        ~StopFirst() { stop(); }
    } const stop_first { [&] {
        {
            std::lock_guard lock(gate_mutex);
            open = true;
        }
        gate.notify_all();
        m_watcher.reset();
    } };
    auto started = DirectoryWatcher::start(m_root, [&](TreeChange change) {
        std::unique_lock lock(gate_mutex);
        gate.wait(lock, [&] { return open; });
        std::lock_guard seen(m_mutex);
        m_incomplete = m_incomplete || change.incomplete;
        m_changed.notify_all();
    });
    ASSERT_TRUE(started.ok());
    m_watcher = std::move(started.value());
    for (int i = 0; i < 20'000; ++i)
        ASSERT_TRUE(write_file(at("burst-" + std::to_string(i)), "", CreateMode::Truncate).ok());
    {
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate.notify_all();
    EXPECT_TRUE(saw_incomplete());
}

TEST_F(Watching, StoppingIsDroppingTheHandle)
{
    std::atomic<int> calls { 0 };
    auto started = DirectoryWatcher::start(m_root, [&](TreeChange) { ++calls; });
    ASSERT_TRUE(started.ok());
    started.value().reset();
    // The watcher's thread has ended: nothing can report any more.
    int const before = calls.load();
    put(at("after.txt"));
    EXPECT_EQ(calls.load(), before);
}

TEST_F(Watching, ARootThatIsNoFolderCannotBeWatched)
{
    put(at("file.txt"));
    EXPECT_FALSE(DirectoryWatcher::start(at("file.txt"), [](TreeChange) { }).ok());
    EXPECT_FALSE(DirectoryWatcher::start(at("missing"), [](TreeChange) { }).ok());
}

}
}

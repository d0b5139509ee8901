/*
 * Tests the project listing at several depths: through the project_list command, through the
 * functions that order, share and store its data, and through the scan of one project with its
 * status cache. The tests through the command write a project folder, open it, list it and then
 * look at the rows or at the marks left in activity.json. A mark pairs a fingerprint of the
 * project's content with a time; an unchanged fingerprint keeps the mark, a changed one has its
 * time worked out anew. The cache tests call the scan directly and hold their marks in memory.
 */
#include "projects_fixture.h"

#include "lib/activity.h"
#include "lib/project_status.h"
#include "lib/project_status_cache.h"
#include "services/project_scan.h"
#include "lib/project_summaries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace tarnwick::shell::testing {
namespace {

using ProjectScan = ProjectsFixture;

// 2024-03-01 10:00 and 10:05 UTC.
constexpr std::int64_t ten_o_clock = 1'709'287'200'000;
constexpr std::int64_t five_past = ten_o_clock + 5 * 60 * 1000;

// A row without activity gives 0, which no test here expects, so a missing value fails the
// comparison instead of crashing it.
std::uint64_t activity_of(json::Value const& row)
{
    auto const* value = row.find("activity");
    return value ? value->as_number().as_unsigned() : 0;
}

TEST_F(ProjectScan, ARowCarriesWhatTheProjectSaysOfItself)
{
    std::string const root = make_set_up_project("night", "Night Train");
    open(root);
    auto rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    // Values are compared as JSON text, so strings keep their quotes, and a key that is not in the
    // row at all reads as <absent>.
    EXPECT_EQ(field(rows[0], "name"), "\"night\"");
    EXPECT_EQ(field(rows[0], "title"), "\"Night Train\"");
    EXPECT_EQ(field(rows[0], "status"), "\"Drafting\"");
    EXPECT_EQ(field(rows[0], "setUp"), "true");
    EXPECT_EQ(field(rows[0], "updated"), "false");
    EXPECT_EQ(field(rows[0], "group"), "<absent>");
}

TEST_F(ProjectScan, TheFirstNonBlankStatusCounts)
{
    std::string const root = projects() + "/status";
    write_whole(root + "/tarnwick/project.json", R"({"pages": ["One.md", "Two.md"]})");
    // The status here is blanks only. It must count as no status, so that the search goes on to
    // the next page in the manifest's order.
    write_whole(root + "/tarnwick/One.md", "```tarnwick\nstatus:   \n```\n");
    write_whole(root + "/tarnwick/Two.md", "```tarnwick\nstatus: Recording narration\n```\n");
    open(root);
    EXPECT_EQ(field(listed().at(0), "status"), "\"Recording narration\"");
}

TEST_F(ProjectScan, BothMarksInTheFileShowDoneOnly)
{
    std::string const root = projects() + "/both";
    write_whole(root + "/tarnwick/project.json", R"({"pinned": true, "done": true})");
    open(root);
    auto row = listed().at(0);
    EXPECT_EQ(field(row, "pinned"), "false");
    EXPECT_EQ(field(row, "done"), "true");
}

TEST_F(ProjectScan, AFirstListingDatesTheProjectAtItsNewestFile)
{
    std::string const root = make_set_up_project("dated", "Dated");
    // The newest time sits on the middle file, so neither the first nor the last one looked at
    // gives the right answer by luck. The manifest keeps the present time from being written just
    // now, yet the expected date is ten o'clock: its own time must not count.
    set_modified(root + "/tarnwick/Status.md", ten_o_clock - 1000);
    set_modified(root + "/tarnwick/Video.md", ten_o_clock);
    set_modified(root + "/media/Video/metadata.json", ten_o_clock - 2000);
    open(root);
    EXPECT_EQ(activity_of(listed().at(0)), static_cast<std::uint64_t>(ten_o_clock));
    auto marks = read_activity(config_folder());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks.at(root).at, static_cast<std::uint64_t>(ten_o_clock));
    // The fingerprint is stored as 16 characters, the same width as the samples in
    // ActivityIsWrittenInItsFileForm.
    EXPECT_EQ(marks.at(root).fingerprint.size(), 16u);
}

TEST_F(ProjectScan, WithoutTrackedFilesTheListingTimeCounts)
{
    std::string const root = make_project("empty");
    open(root);
    // Taken before the listing, so the listing's own clock reading can be equal within the same
    // millisecond but not smaller.
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto at = activity_of(listed().at(0));
    EXPECT_GE(at, static_cast<std::uint64_t>(before));
}

TEST_F(ProjectScan, AnUnchangedProjectLeavesItsMarkAndTheFileAlone)
{
    std::string const root = make_set_up_project("same", "Same");
    open(root);
    auto first = activity_of(listed().at(0));
    auto const file = config_file("activity.json");
    auto const before = stat_of(file);
    // Long enough for a second write to get a visibly different modification time; without the
    // pause a rewrite could go unnoticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto second = activity_of(listed().at(0));
    auto const after = stat_of(file);
    EXPECT_EQ(first, second);
    // A file replaced by renaming a new one over it gets another inode, while a file rewritten in
    // place keeps its inode but changes its time. Checking both covers either way of writing.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

TEST_F(ProjectScan, ChoosingAnotherOptionIsNoActivity)
{
    std::string const root = make_set_up_project("options", "Options");
    open(root);
    // Reads activity.json from disk on each call, so it shows what the latest listing stored. The
    // at() throws if the project has no mark.
    auto const fingerprint = [&] { return read_activity(config_folder()).at(root).fingerprint; };
    (void)listed();
    auto const chosen_a = fingerprint();
    // Only selectedOptionId differs from the timeline written at set-up, so the fingerprint has to
    // leave the choice out.
    write_whole(root + "/media/Video/metadata.json", timeline_text("b"));
    (void)listed();
    EXPECT_EQ(fingerprint(), chosen_a);
    // The counterpart: the page still names the same video and only its heading differs, yet the
    // fingerprint must change. This rules out a fingerprint that never changes.
    write_whole(root + "/tarnwick/Video.md", "# Video, edited\n\n```tarnwick\nvideo: ../media/Video\n```\n");
    (void)listed();
    EXPECT_NE(fingerprint(), chosen_a);
}

TEST_F(ProjectScan, AnEditIsDatedAtTheEditNotAtTheListing)
{
    std::string const root = make_set_up_project("edited", "Edited");
    // Puts the content files at 9:59, so the first listing stores a mark older than the edit that
    // follows.
    for (auto const* file : { "/tarnwick/Status.md", "/tarnwick/Video.md", "/media/Video/metadata.json" })
        set_modified(root + file, ten_o_clock - 60'000);
    open(root);
    (void)listed();
    write_whole(root + "/tarnwick/Status.md", "# Edited at ten\n");
    // Must come after the write, which would otherwise leave the present time on the file. The
    // listing runs much later than ten o'clock, so a result of exactly ten o'clock can only come
    // from the file.
    set_modified(root + "/tarnwick/Status.md", ten_o_clock);
    EXPECT_EQ(activity_of(listed().at(0)), static_cast<std::uint64_t>(ten_o_clock));

    // A change whose files are older than the mark is dated at the listing.
    Marks marks = read_activity(config_folder());
    // Moves the stored time to 10:05 and keeps the fingerprint. The next edit is dated 10:00,
    // before the mark, so the file's time cannot be used without activity going backwards.
    marks[root].at = five_past;
    write_activity(config_folder(), marks);
    write_whole(root + "/tarnwick/Status.md", "# Edited again, with an old time\n");
    set_modified(root + "/tarnwick/Status.md", ten_o_clock);
    auto at = activity_of(listed().at(0));
    EXPECT_GT(at, static_cast<std::uint64_t>(five_past));
}

TEST_F(ProjectScan, ARootThatIsGoneKeepsItsMark)
{
    std::string const root = make_set_up_project("gone", "Gone");
    open(root);
    (void)listed();
    auto const mark = read_activity(config_folder()).at(root);
    // A project listed for the first time gets a new mark, so the listing below has a reason to
    // write activity.json. That is the moment when the entry of the removed folder could be lost.
    open(make_project("other"));
    ASSERT_TRUE(platform::remove_tree(root).ok());
    (void)listed();
    EXPECT_EQ(read_activity(config_folder()).at(root), mark);
}

TEST_F(ProjectScan, APinnedProjectComesBeforeMoreRecentOnes)
{
    std::string const pinned = projects() + "/pinned";
    // By title alone Apple would come before Zebra, so only the pin can put this project first.
    write_whole(pinned + "/tarnwick/project.json", R"({"title": "Zebra", "pinned": true})");
    set_modified(pinned + "/tarnwick/project.json", ten_o_clock);
    std::string const recent = make_project("recent", "Apple");
    open(pinned);
    open(recent);
    EXPECT_EQ(listed_roots(), (std::vector<std::string> { pinned, recent }));
}

TEST_F(ProjectScan, TheOrderIsPinnedThenActivityThenLowerCaseTitle)
{
    // The rows start out of order. /c is pinned and has no activity, /d has 9, and /b and /a tie
    // at 5. The tie is settled by title, where /a has none and its name stands in: "alpha" comes
    // before "beta".
    std::vector<ProjectInfo> rows {
        { "b", "/b", std::string("beta"), {}, {}, false, false, false, false, 5 },
        { "Alpha", "/a", std::nullopt, {}, {}, false, false, false, false, 5 },
        { "c", "/c", std::string("Gamma"), {}, {}, false, false, true, false, std::nullopt },
        { "d", "/d", std::string("Delta"), {}, {}, false, false, false, false, 9 },
    };
    // A stable sort leaves equal rows as they were. As /b stands before /a in the input, an order
    // that ignored titles would keep them that way and fail the test.
    std::stable_sort(rows.begin(), rows.end(), project_list_order);
    std::vector<std::string> order;
    for (auto const& row : rows)
        order.push_back(row.root);
    EXPECT_EQ(order, (std::vector<std::string> { "/c", "/d", "/a", "/b" }));
}

TEST_F(ProjectScan, ActivityIsWrittenInItsFileForm)
{
    Marks marks;
    // Added with /b first, while the text must list the projects by key, /a before /b. The quotes
    // in the other key check the escaping.
    marks["/b"] = { "00000000000000ff", 7 };
    marks["/a \"q\""] = { "0123456789abcdef", 1709287200000 };
    EXPECT_EQ(activity_text(marks), "{\n  \"projects\": {\n    \"/a \\\"q\\\"\": {\n      \"fingerprint\": \"0123456789abcdef\",\n"
                                    "      \"at\": 1709287200000\n    },\n    \"/b\": {\n      \"fingerprint\": \"00000000000000ff\",\n"
                                    "      \"at\": 7\n    }\n  }\n}");
    // Without marks the inner object stays on one line, with no line break between its braces.
    EXPECT_EQ(activity_text({}), "{\n  \"projects\": {}\n}");
}

TEST_F(ProjectScan, ActivityIsReadLeniently)
{
    struct Case {
        char const* name;
        char const* text;
        std::size_t marks;
    };
    // Unknown keys are skipped, and a mark may be an object or a pair of fingerprint and time. The
    // fourth case shows the limit: /b alone would be valid, as in the second case, but the
    // incomplete /a beside it makes the whole file count as having no marks.
    Case const cases[] = {
        { "object marks", R"({"projects":{"/a":{"fingerprint":"00","at":1,"extra":0}},"other":1})", 1 },
        { "array marks", R"({"projects":{"/a":["00",1]}})", 1 },
        { "no projects", R"({"version":1})", 0 },
        { "a mark without at", R"({"projects":{"/a":{"fingerprint":"00"},"/b":["00",1]}})", 0 },
        { "not JSON", "{", 0 },
    };
    for (auto const& c : cases) {
        write_whole(config_file("activity.json"), c.text);
        EXPECT_EQ(read_activity(config_folder()).size(), c.marks) << c.name;
    }
}

// Waiting callers share the scan that starts after they arrived: the
// lists lock held here keeps the first scan running while nine more
// callers come.
TEST_F(ProjectScan, ConcurrentListingsShareScans)
{
    open(make_project("one"));
    auto& gate = m_host->project_list_scan();
    std::vector<std::thread> callers;
    // Sized before any thread starts, so the elements never move. Each caller writes only its own
    // element, which needs no lock.
    std::vector<std::size_t> counts(10, 0);
    {
        std::lock_guard held(m_host->project_lists_lock());
        callers.emplace_back([&] { counts[0] = collect_project_summaries(*m_host).size(); });
        while (true) {
            // The lock is taken anew in each round and released at its end, so the scanning thread
            // gets its turn to set the flag.
            std::lock_guard lock(gate.mutex);
            if (gate.running)
                break;
        }
        for (std::size_t i = 1; i < 10; ++i)
            callers.emplace_back([&, i] { counts[i] = collect_project_summaries(*m_host).size(); });
        // Gives the nine callers time to reach the gate while the first scan is still stuck on the
        // lists lock. One arriving after the release might need a third scan.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Joining has to wait until the lists lock is released above; joining inside the block would
    // wait for callers that wait for this thread.
    for (auto& caller : callers)
        caller.join();
    // One scan for the first caller and one shared by the nine that came while it ran. All callers
    // are joined, so the count can be read without the gate's mutex.
    EXPECT_EQ(gate.scans_run, 2u);
    EXPECT_EQ(counts, std::vector<std::size_t>(10, 1));
}

TEST_F(ProjectScan, AScanThatThrowsReleasesTheGate)
{
    ProjectListScan gate;
    EXPECT_THROW((void)share_project_scan(gate, []() -> std::vector<ProjectInfo> { throw std::runtime_error("disk gone"); }),
        std::runtime_error);
    // Uses the same gate after the failure: the call must run its own function and return its one
    // row, not wait for the scan that threw.
    auto rows = share_project_scan(gate, [] { return std::vector<ProjectInfo> { ProjectInfo { "a", "/a" } }; });
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_FALSE(gate.running);
}

}
}

namespace tarnwick::shell::testing {
namespace {

// Calls the scan of a single project with a cache the test owns, so that each test chooses the
// cache's time margin and can ask the cache directly what it holds.
class StatusCache : public ProjectsFixture {
protected:
    std::optional<ProjectInfo> scan_with(ProjectStatusCache& cache, std::string const& root)
    {
        // The files' change times must lie before the scan's start.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Read after the pause and handed over as the scan's start time. The cache compares the
        // files' change times with it, so an earlier reading could make files just written look
        // too new to keep.
        auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        return scan_project_status(root, std::nullopt, m_host->reviews_folder().string(), m_marks, static_cast<std::uint64_t>(now), cache);
    }

    // Carried from one scan to the next within a test; it starts empty and is not written to
    // activity.json by these tests.
    Marks m_marks;
};

TEST_F(StatusCache, AProjectWhoseFilesDidNotChangeIsListedFromTheCache)
{
    std::string const root = make_set_up_project("cached", "Cached");
    // Names a second timeline that does not exist yet. The cache has to remember the missing file
    // too, or its later appearance in the changes below would go unnoticed.
    write_whole(root + "/tarnwick/Video.md", "# Video\n\n```tarnwick\nvideo: ../media/Video\nscenes: ../media/Later\n```\n");
    // With a margin of zero a file needs only to be older than the scan's start for the result to
    // be kept.
    ProjectStatusCache cache(std::chrono::milliseconds(0));
    auto first = scan_with(cache, root);
    ASSERT_TRUE(first);
    ASSERT_NE(cache.unchanged(root), nullptr);
    auto again = scan_with(cache, root);
    EXPECT_EQ(again, first);

    struct Change {
        char const* name;
        std::function<void()> make;
    };
    // The changes build on one another and run in this order, so the checks after the loop see
    // their sum. The changed timeline gets a trailing blank as well, so its length differs along
    // with its choice.
    Change const changes[] = {
        { "a page edited", [&] { write_whole(root + "/tarnwick/Status.md", "```tarnwick\nstatus: Edited\n```\n"); } },
        { "a page added", [&] { write_whole(root + "/tarnwick/Extra.md", "# Extra\n"); } },
        { "a named timeline appearing", [&] { write_whole(root + "/media/Later/metadata.json", timeline_text("a")); } },
        { "a timeline changed", [&] { write_whole(root + "/media/Video/metadata.json", timeline_text("b") + " "); } },
        { "the manifest changed", [&] { write_whole(root + "/tarnwick/project.json", R"({"title": "Renamed", "done": true})"); } },
        { "the pages seen", [&] {
             // A failed ASSERT leaves only this lambda, not the test; the loop then goes on to its
             // own checks.
             auto project = load_project(root, m_host->reviews_folder().string());
             ASSERT_TRUE(project.ok() && mark_pages_seen(project.value().state()).ok());
         } },
    };
    for (auto const& change : changes) {
        change.make();
        // Asked before the new scan: the change itself must make the entry stale. The scan after
        // it stores a fresh entry, which is the starting point for the next change.
        EXPECT_EQ(cache.unchanged(root), nullptr) << change.name;
        auto row = scan_with(cache, root);
        ASSERT_TRUE(row) << change.name;
        EXPECT_NE(cache.unchanged(root), nullptr) << change.name;
    }
    auto last = scan_with(cache, root);
    // The title and the done mark come from the rewritten manifest, the status from the first
    // change to Status.md.
    EXPECT_EQ(last->title, "Renamed");
    EXPECT_TRUE(last->done);
    EXPECT_EQ(last->status, "Edited");
    EXPECT_FALSE(last->updated);
}

TEST_F(StatusCache, FilesChangedJustBeforeTheScanAreReadAgainNextTime)
{
    std::string const root = make_set_up_project("fresh", "Fresh");
    // The files are only milliseconds old, far inside the margin of an hour. The scan still
    // returns a row, but it must not be kept, as a further write close to the last one might not
    // show in the file's times.
    ProjectStatusCache cache(std::chrono::hours(1));
    ASSERT_TRUE(scan_with(cache, root));
    EXPECT_EQ(cache.unchanged(root), nullptr);
}

TEST_F(StatusCache, AFolderThatIsGoneLeavesTheCache)
{
    std::string const root = make_set_up_project("gone", "Gone");
    ProjectStatusCache cache(std::chrono::milliseconds(0));
    ASSERT_TRUE(scan_with(cache, root));
    ASSERT_TRUE(platform::remove_tree(root).ok());
    // The scan gives no row for a missing folder and drops the entry that the first scan stored.
    EXPECT_FALSE(scan_with(cache, root));
    EXPECT_EQ(cache.unchanged(root), nullptr);
}

}
}

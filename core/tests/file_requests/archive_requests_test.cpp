#include "requests/archive_requests.h"

#include "history/timeline_history.h"
#include "request_fixture.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::empty_timeline_json;

std::string request(std::string_view kind, std::string const& path)
{
    return R"({"request":")" + std::string(kind) + R"(","path":")" + path + R"("})";
}

constexpr std::string_view empty_archive_request = R"({"request":"emptyArchive"})";

class ArchiveRequestsTest : public testing::RequestFixture { };

TEST_F(ArchiveRequestsTest, ArchiveAndRestoreMirrorThePathAndPruneEmptiedArchiveFolders)
{
    put("media/Video/clip.mp4", "frames");
    EXPECT_EQ(answer(request("archive", "media/Video/clip.mp4")), R"(".archive/media/Video/clip.mp4")");
    EXPECT_EQ(get(".archive/media/Video/clip.mp4"), "frames");
    EXPECT_FALSE(exists("media/Video/clip.mp4"));

    fs::remove_all(project_dir() / "media");
    EXPECT_EQ(answer(request("restore", ".archive/media/Video/clip.mp4")), R"("media/Video/clip.mp4")");
    EXPECT_EQ(get("media/Video/clip.mp4"), "frames");
    EXPECT_FALSE(exists(".archive/media"));
    EXPECT_TRUE(fs::is_directory(project_dir() / ".archive")) << "the archive folder itself stays";
}

TEST_F(ArchiveRequestsTest, TakenPlacesGetNumberedNamesAndFoldersMerge)
{
    put("notes.md", "new");
    put(".archive/notes.md", "old");
    EXPECT_EQ(answer(request("archive", "notes.md")), R"(".archive/notes 2.md")");
    EXPECT_EQ(get(".archive/notes.md"), "old");

    put("shots/a.png", "a2");
    put("shots/b.png", "b");
    put(".archive/shots/a.png", "a1");
    EXPECT_EQ(answer(request("archive", "shots")), R"(".archive/shots")");
    EXPECT_EQ(get(".archive/shots/a.png"), "a1");
    EXPECT_EQ(get(".archive/shots/a 2.png"), "a2");
    EXPECT_EQ(get(".archive/shots/b.png"), "b");

    put("notes 2.md", "x");
    put("notes.md", "back again");
    EXPECT_EQ(answer(request("restore", ".archive/notes.md")), R"("notes 3.md")");
    EXPECT_EQ(get("notes 3.md"), "old");

    put("shots/c.png", "c");
    EXPECT_EQ(answer(request("restore", ".archive/shots")), R"("shots")");
    EXPECT_EQ(tree(), (std::vector<std::string> { ".archive", ".archive/notes 2.md", "notes 2.md", "notes 3.md",
                          "notes.md", "shots", "shots/a 2.png", "shots/a.png", "shots/b.png", "shots/c.png" }));
}

TEST_F(ArchiveRequestsTest, RefusalsNameTheProblemAndChangeNothing)
{
    put("notes.md", "n");
    put(".archive/old.md", "o");
    put(".archive/.Archive/x.md", "x");
    auto before = tree();

    struct Case {
        std::string name;
        std::string request;
        std::string message;
    };
    std::vector<Case> const cases {
        { "archive of nothing", request("archive", "gone.md"), R"("gone.md" does not exist)" },
        { "archive of the project folder", request("archive", ""),
            "the project folder itself cannot be changed that way" },
        { "archive of the archive", request("archive", ".archive"),
            "the archive folder itself cannot be renamed, moved or archived" },
        { "archive of an archived file", request("archive", ".archive/old.md"),
            R"(".archive/old.md" is already in the archive)" },
        { "archive of an absolute path", request("archive", "/etc/passwd"),
            R"("/etc/passwd" is an absolute path; use a path relative to the project folder)" },
        { "restore of a file outside the archive", request("restore", "notes.md"),
            R"(only archived files and folders can be deleted permanently; archive "notes.md" first)" },
        { "restore of the project folder", request("restore", ""),
            R"(only archived files and folders can be deleted permanently; archive "" first)" },
        { "restore of the archive", request("restore", ".archive"),
            R"(only archived files and folders can be deleted permanently; archive ".archive" first)" },
        { "restore into a place named like the archive", request("restore", ".archive/.Archive/x.md"),
            R"(".Archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "delete of a file outside the archive", request("deletePermanently", "notes.md"),
            R"(only archived files and folders can be deleted permanently; archive "notes.md" first)" },
        { "delete of the project folder", request("deletePermanently", ""),
            R"(only archived files and folders can be deleted permanently; archive "" first)" },
        { "delete of the archive", request("deletePermanently", ".archive"),
            "the archive folder itself cannot be renamed, moved or archived" },
        { "delete of nothing", request("deletePermanently", ".archive/gone.md"),
            R"(".archive/gone.md" does not exist)" },
        { "count of nothing", request("count", "gone"), R"("gone" does not exist)" },
        { "count leaving the project", request("count", "a/../../x"), R"("a/../../x" leaves the project folder)" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(refusal(c.request), c.message) << c.name;
        EXPECT_EQ(tree(), before) << c.name << " changed the project";
    }
}

TEST_F(ArchiveRequestsTest, ArchivingDropsReviewMarksForGood)
{
    put("docs/notes.md", "agent text");
    put("docs/other.md", "agent text");
    set_review("docs/notes.md", "person's text");
    set_review("docs/other.md", "person's text");
    EXPECT_EQ(answer(request("archive", "docs/notes.md")), R"(".archive/docs/notes.md")");
    EXPECT_EQ(review_paths(state()), std::vector<std::string> { "docs/other.md" });
    EXPECT_EQ(answer(request("restore", ".archive/docs/notes.md")), R"("docs/notes.md")");
    EXPECT_EQ(review_paths(state()), std::vector<std::string> { "docs/other.md" });
}

TEST_F(ArchiveRequestsTest, ATimelineComesBackFromTheArchiveWithoutHistory)
{
    put("Intro/metadata.json", empty_timeline_json);
    auto edit = edit_timeline(project(), "Intro", TimelineOp { TimelineOp::AddScene {} });
    ASSERT_TRUE(edit.ok()) << edit.error().message();
    EXPECT_EQ(answer(request("archive", "Intro")), R"(".archive/Intro")");
    EXPECT_EQ(answer(request("restore", ".archive/Intro")), R"("Intro")");
    EXPECT_EQ(answer(request("timelineHistory", "Intro")), R"({"redo":0,"undo":0})");
}

TEST_F(ArchiveRequestsTest, DeletingPermanentlyRemovesTheItemAndPrunesUpward)
{
    put(".archive/a/b/clip.mp4", "c");
    put(".archive/a/keep.md", "k");
    EXPECT_EQ(answer(request("deletePermanently", ".archive/a/b")), "null");
    EXPECT_EQ(tree(), (std::vector<std::string> { ".archive", ".archive/a", ".archive/a/keep.md" }));
    EXPECT_EQ(answer(request("deletePermanently", ".archive/a/keep.md")), "null");
    EXPECT_EQ(tree(), std::vector<std::string> { ".archive" });
}

TEST_F(ArchiveRequestsTest, EmptyArchiveAnswersHowManyItemsWent)
{
    EXPECT_EQ(answer(std::string(empty_archive_request)), "0") << "no archive folder";

    put(".archive", "a file where the archive belongs");
    EXPECT_EQ(answer(std::string(empty_archive_request)), "0");
    EXPECT_EQ(get(".archive"), "a file where the archive belongs");
    fs::remove(project_dir() / ".archive");

    put(".archive/old.md", "o");
    put(".archive/shots/a.png", "a");
    put(".archive/shots/.hidden", "h");
    put("kept.md", "k");
    EXPECT_EQ(answer(std::string(empty_archive_request)), "4");
    EXPECT_EQ(tree(), (std::vector<std::string> { ".archive", "kept.md" }));
    EXPECT_EQ(answer(std::string(empty_archive_request)), "0") << "an empty archive";
}

TEST_F(ArchiveRequestsTest, EmptyingTheArchiveForgetsArchivedTimelineHistories)
{
    put("Intro/metadata.json", empty_timeline_json);
    auto edit = edit_timeline(project(), "Intro", TimelineOp { TimelineOp::AddScene {} });
    ASSERT_TRUE(edit.ok()) << edit.error().message();
    // A history kept for a timeline that now lies in the archive (moved
    // there by hand, say) must not outlive it.
    fs::create_directories(project_dir() / ".archive");
    fs::rename(project_dir() / "Intro", project_dir() / ".archive/Intro");
    {
        std::lock_guard lock(state().histories_mutex);
        auto history = state().histories.extract("Intro");
        ASSERT_FALSE(history.empty());
        history.key() = ".archive/Intro";
        state().histories.insert(std::move(history));
    }
    EXPECT_EQ(answer(std::string(empty_archive_request)), "2");
    std::lock_guard lock(state().histories_mutex);
    EXPECT_FALSE(state().histories.contains(".archive/Intro"));
}

TEST_F(ArchiveRequestsTest, CountsEveryFileAndFolder)
{
    put("notes.md", "n");
    fs::create_directories(project_dir() / "empty");
    put("Intro/metadata.json", empty_timeline_json);
    put("Intro/media/p1/a.png", "a");
    put(".hidden", "h");
    put(".archive/old/x.md", "x");
    put(".archive/y.md", "y");

    // The project's own data folder is part of the project too.
    auto data_items = 0;
    if (fs::exists(project_dir() / "tarnwick"))
        data_items = static_cast<int>(std::distance(fs::recursive_directory_iterator(project_dir() / "tarnwick"),
                         fs::recursive_directory_iterator {}))
            + 1;

    struct Case {
        std::string path;
        std::string expected;
    };
    std::vector<Case> const cases {
        { "notes.md", "1" },
        { "empty", "1" },
        { "Intro", "5" },
        { "Intro/metadata.json", "1" },
        { ".archive", "3" },
        { ".archive/old", "2" },
        { "", std::to_string(1 + 1 + 5 + 1 + 3 + data_items) },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer(request("count", c.path)), c.expected) << c.path;
}

}
}

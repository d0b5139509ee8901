#include "services/file_operations.h"

#include "history/timeline_history.h"
#include "request_fixture.h"
#include "util/ascii.h"

#include "test_support/forwarding_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tarnwick {
namespace {

using testing::empty_timeline_json;

class FileRequestsTest : public testing::RequestFixture {
protected:
    void add_scene(std::string const& timeline)
    {
        auto edit = edit_timeline(project(), timeline, TimelineOp { TimelineOp::AddScene {} });
        ASSERT_TRUE(edit.ok()) << edit.error().message();
    }
};

// Answers `kind` as a file system that ignores letter case would: a name
// matches an entry spelled in any ASCII case. Everything else passes
// through to the real folder, whose listing keeps each name as made.
class CaseBlindStore final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    PathKind kind(std::string_view path) const override
    {
        auto kind = ForwardingStore::kind(path);
        if (kind != PathKind::Missing)
            return kind;
        auto slash = path.rfind('/');
        auto folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        auto entries = list(folder);
        if (!entries.ok())
            return PathKind::Missing;
        for (auto const& entry : entries.value()) {
            if (equals_ignoring_ascii_case(entry.name, name))
                return entry.is_file ? PathKind::File : PathKind::Folder;
        }
        return PathKind::Missing;
    }
};

std::string rename_request(std::string const& path, std::string const& name)
{
    return R"({"request":"rename","path":")" + path + R"(","name":")" + name + R"("})";
}

std::string move_request(std::string const& path, std::string const& folder)
{
    return R"({"request":"move","path":")" + path + R"(","folder":")" + folder + R"("})";
}

std::string duplicate_request(std::string const& path)
{
    return R"({"request":"duplicate","path":")" + path + R"("})";
}

TEST_F(FileRequestsTest, RefusalsNameTheProblemAndChangeNothing)
{
    put("notes.md", "n");
    put("other.md", "o");
    put("media/clip.mp4", "c");
    put(".archive/old.md", "a");
    auto before = tree();

    struct Case {
        std::string name;
        std::string request;
        std::string message;
    };
    std::vector<Case> const cases {
        { "rename of nothing", rename_request("gone.md", "x.md"), R"("gone.md" does not exist)" },
        { "rename of the project folder", rename_request("", "x"),
            "the project folder itself cannot be changed that way" },
        { "rename of the archive", rename_request(".archive", "attic"),
            "the archive folder itself cannot be renamed, moved or archived" },
        { "rename to blanks", rename_request("notes.md", "   "), "a name cannot be empty" },
        { "rename to a name with a slash", rename_request("notes.md", " a/b "),
            R"(" a/b " is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "rename to ..", rename_request("notes.md", ".."),
            R"(".." is not a usable name: it cannot contain / or \, or be . or ..)" },
        { "rename to the archive's name in other case", rename_request("notes.md", " .Archive "),
            R"(".Archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "rename inside the archive", rename_request(".archive/old.md", "older.md"),
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "rename onto another file", rename_request("notes.md", "other.md"), R"("other.md" already exists)" },
        { "rename leaving the project", rename_request("../notes.md", "x.md"),
            R"("../notes.md" leaves the project folder)" },
        { "move of the project folder", move_request("", "media"),
            "the project folder itself cannot be changed that way" },
        { "move of the archive", move_request(".archive", "media"),
            "the archive folder itself cannot be renamed, moved or archived" },
        { "move to a missing folder", move_request("notes.md", "nowhere"), R"("nowhere" does not exist)" },
        { "move into a file", move_request("notes.md", "other.md"), R"("other.md" is not a folder)" },
        { "move into itself", move_request("media", "media"), "a folder cannot be moved into itself" },
        { "move into the archive", move_request("notes.md", ".archive"),
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "duplicate of the project folder", duplicate_request(""),
            "the project folder itself cannot be changed that way" },
        { "duplicate of the archive", duplicate_request(".archive"),
            "the archive folder itself cannot be renamed, moved or archived" },
        { "duplicate inside the archive", duplicate_request(".archive/old.md"),
            R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))" },
        { "duplicate of nothing", duplicate_request("gone.md"), R"("gone.md" does not exist)" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(refusal(c.request), c.message) << c.name;
        EXPECT_EQ(tree(), before) << c.name << " changed the project";
    }
}

TEST_F(FileRequestsTest, MovingWithinTheArchiveIsRefusedButMovingOutIsAllowed)
{
    put(".archive/a/old.md", "a");
    EXPECT_EQ(refusal(move_request(".archive/a/old.md", ".archive")),
        R"(".archive" is reserved for the project's archive; choose another name (archiving something puts it there))");
    EXPECT_EQ(answer(move_request(".archive/a/old.md", "")), R"("old.md")");
    EXPECT_EQ(get("old.md"), "a");
    EXPECT_TRUE(exists(".archive/a")) << "a move out of the archive leaves its folders";
}

TEST_F(FileRequestsTest, RenameToTheSameNameAnswersTheOldPathAndDoesNothing)
{
    put("docs/Notes.md", "n");
    for (std::string name : { "Notes.md", "  Notes.md\\t" }) {
        EXPECT_EQ(answer(rename_request("docs/Notes.md", name)), R"("docs/Notes.md")") << name;
        EXPECT_EQ(get("docs/Notes.md"), "n");
    }
}

TEST_F(FileRequestsTest, RenameTrimsTheNameAndMovesTheFile)
{
    put("docs/Notes.md", "n");
    EXPECT_EQ(answer(rename_request("docs\\\\Notes.md", " Plan.md ")), R"("docs/Plan.md")");
    EXPECT_EQ(get("docs/Plan.md"), "n");
    EXPECT_FALSE(exists("docs/Notes.md"));
}

TEST_F(FileRequestsTest, ACaseOnlyRenameNeverReplacesAnotherItem)
{
    // This file system tells letter case apart, so notes.md is a file of its
    // own that a case-only rename of Notes.md must not overwrite.
    put("Notes.md", "mine");
    put("notes.md", "someone else's");
    EXPECT_EQ(refusal(rename_request("Notes.md", "notes.md")), R"("notes.md" already exists)");
    EXPECT_EQ(get("Notes.md"), "mine");
    EXPECT_EQ(get("notes.md"), "someone else's");

    put("Clip.MP4", "clip");
    EXPECT_EQ(answer(rename_request("Clip.MP4", "clip.mp4")), R"("clip.mp4")");
    EXPECT_EQ(get("clip.mp4"), "clip");
    EXPECT_FALSE(exists("Clip.MP4"));
}

TEST_F(FileRequestsTest, ACaseOnlyRenameGoesAheadWhereTheStoreIgnoresCase)
{
    put("Notes.md", "mine");
    put("Plan.md", "plan");
    state().store = std::make_shared<CaseBlindStore>(state().store);

    EXPECT_EQ(answer(rename_request("Notes.md", "notes.md")), R"("notes.md")");
    EXPECT_EQ(get("notes.md"), "mine");
    EXPECT_FALSE(exists("Notes.md"));
    EXPECT_EQ(refusal(rename_request("notes.md", "plan.md")), R"("plan.md" already exists)")
        << "only a change of the item's own letter case is let through";
    EXPECT_EQ(refusal(rename_request("notes.md", "PLAN.MD")), R"("PLAN.MD" already exists)");
}

TEST_F(FileRequestsTest, MovingBesideANameInOtherCaseKeepsBoth)
{
    put("in/Clip.mp4", "newcomer");
    put("out/clip.mp4", "resident");
    EXPECT_EQ(answer(move_request("in/Clip.mp4", "out")), R"("out/Clip.mp4")");
    EXPECT_EQ(get("out/Clip.mp4"), "newcomer");
    EXPECT_EQ(get("out/clip.mp4"), "resident");
}

TEST_F(FileRequestsTest, RenamingATimelineFolderCarriesItsHistoryAndReviewMarks)
{
    put("cuts/Intro/metadata.json", empty_timeline_json);
    put("cuts/Intro/notes.md", "agent text");
    set_review("cuts/Intro/notes.md", "earlier text");
    add_scene("cuts/Intro");
    add_scene("cuts/Intro");

    EXPECT_EQ(answer(rename_request("cuts/Intro", "Opening")), R"("cuts/Opening")");
    EXPECT_EQ(answer(R"({"request":"timelineHistory","path":"cuts/Opening"})"), R"({"redo":0,"undo":2})");
    EXPECT_EQ(review_paths(state()), std::vector<std::string> { "cuts/Opening/notes.md" });
    EXPECT_TRUE(testing::python_json_check(reviews_file(),
        R"(data["baselines"] == {"cuts/Opening/notes.md": "earlier text"})"))
        << "the side file on disk follows the rename";

    auto undone = answer(R"({"request":"undoTimeline","path":"cuts/Opening"})");
    EXPECT_NE(undone.find(R"("scenes":[{)"), std::string::npos) << "one scene is left after one undo: " << undone;
    EXPECT_EQ(answer(R"({"request":"timelineHistory","path":"cuts/Opening"})"), R"({"redo":1,"undo":1})");
}

TEST_F(FileRequestsTest, MovingIntoItselfOrBelowIsRefusedButASimilarNameIsNot)
{
    put("a/child/x.md", "x");
    put("ab/y.md", "y");
    struct Case {
        std::string destination;
        std::string expected; // empty for a refusal
    };
    std::vector<Case> const cases {
        { "a", "" },
        { "a/child", "" },
        { "ab", R"("ab/a")" },
    };
    for (auto const& c : cases) {
        auto request = move_request("a", c.destination);
        if (c.expected.empty()) {
            EXPECT_EQ(refusal(request), "a folder cannot be moved into itself") << c.destination;
            continue;
        }
        EXPECT_EQ(answer(request), c.expected) << c.destination;
    }
    EXPECT_EQ(get("ab/a/child/x.md"), "x");
}

TEST_F(FileRequestsTest, MovingTakesAFreeNameAndLeavesAFileInPlaceWhenAlreadyThere)
{
    put("Clip.mp4", "new");
    put("media/Clip.mp4", "old");
    put("media/Clip 2.mp4", "older");
    EXPECT_EQ(answer(move_request("media/Clip.mp4", "media")), R"("media/Clip.mp4")");
    EXPECT_EQ(answer(move_request("Clip.mp4", "media")), R"("media/Clip 3.mp4")");
    EXPECT_EQ(get("media/Clip 3.mp4"), "new");
    EXPECT_EQ(get("media/Clip.mp4"), "old");
}

TEST_F(FileRequestsTest, MovingATimelineCarriesItsHistory)
{
    put("Intro/metadata.json", empty_timeline_json);
    put("cuts/keep.md", "k");
    add_scene("Intro");
    EXPECT_EQ(answer(move_request("Intro", "cuts")), R"("cuts/Intro")");
    EXPECT_EQ(answer(R"({"request":"timelineHistory","path":"cuts/Intro"})"), R"({"redo":0,"undo":1})");
}

TEST_F(FileRequestsTest, DuplicateNamesFollowTheCopyPattern)
{
    put("Notes.md", "n");
    put("archive.tar.gz", "z");
    put(".env", "e");
    put("Intro/metadata.json", empty_timeline_json);
    put("Intro/media/a.png", "png");

    struct Case {
        std::string path;
        std::string expected;
    };
    std::vector<Case> const cases {
        { "Notes.md", R"("Notes copy.md")" },
        { "Notes.md", R"("Notes copy 2.md")" },
        { "Notes.md", R"("Notes copy 3.md")" },
        { "archive.tar.gz", R"("archive.tar copy.gz")" },
        { ".env", R"(".env copy")" },
        { "Intro", R"("Intro copy")" },
        { "Intro/media/a.png", R"("Intro/media/a copy.png")" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(answer(duplicate_request(c.path)), c.expected) << c.path;

    EXPECT_EQ(get("Notes copy 3.md"), "n");
    EXPECT_EQ(get("Notes.md"), "n");
    EXPECT_EQ(get("Intro copy/metadata.json"), empty_timeline_json) << "the copy keeps the timeline's id";
    EXPECT_EQ(get("Intro copy/media/a.png"), "png");
}

TEST_F(FileRequestsTest, ADuplicateGetsNoHistoryAndNoReviewMarks)
{
    put("Intro/metadata.json", empty_timeline_json);
    put("Intro/notes.md", "agent");
    set_review("Intro/notes.md", "person");
    add_scene("Intro");
    EXPECT_EQ(answer(duplicate_request("Intro")), R"("Intro copy")");
    EXPECT_EQ(answer(R"({"request":"timelineHistory","path":"Intro copy"})"), R"({"redo":0,"undo":0})");
    EXPECT_EQ(answer(R"({"request":"timelineHistory","path":"Intro"})"), R"({"redo":0,"undo":1})");
    EXPECT_EQ(review_paths(state()), std::vector<std::string> { "Intro/notes.md" });
}

TEST_F(FileRequestsTest, CreateFolderTakesAFreeNameBeforeTheLastDot)
{
    put("Cut.final/x", "x");
    EXPECT_EQ(answer(R"({"request":"createFolder","parent":"","name":"Cut.final"})"), R"("Cut 2.final")");
    EXPECT_TRUE(std::filesystem::is_directory(project_dir() / "Cut 2.final"));
}

TEST(CopyName, SplitsAtTheLastDotExceptALeadingOne)
{
    struct Case {
        std::string_view name;
        std::uint64_t n;
        std::string_view expected;
    };
    Case const cases[] {
        { "Notes.md", 1, "Notes copy.md" },
        { "Notes.md", 2, "Notes copy 2.md" },
        { "Intro", 1, "Intro copy" },
        { ".env", 3, ".env copy 3" },
        { "a.b.c", 1, "a.b copy.c" },
        { "trailing.", 1, "trailing copy." },
    };
    for (auto const& c : cases)
        EXPECT_EQ(copy_name(c.name, c.n), c.expected) << c.name << " " << c.n;
}

}
}

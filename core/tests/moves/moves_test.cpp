/*
 * Runs archiving, restoring, renaming, merging, pruning and deleting on real files in a project
 * folder, then checks what each call left on disk, in the timeline histories and in the review
 * baselines. The fixture class holds the helpers: some plant a history or a baseline before the
 * call under test, others read them back after it. Histories are looked up in the shared state
 * under its mutex, while baselines are parsed from the side file, so a change that never reached
 * the disk would show. The tables of move cases rebuild or share one small folder tree and compare
 * exact paths, contents and errors.
 */
#include "project/move_entry.h"

#include "../project/project_fixture.h"
#include "history/timeline_history.h"
#include "project/saved_file.h"
#include "project/saved_json.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// Written as a folder's metadata.json, this makes the folder a timeline that add_scene can edit,
// which is what gives it a history.
constexpr std::string_view empty_timeline_json = R"({"type":"timeline","version":4,"id":"t","scenes":[]})";

class MovesTest : public testing::ProjectFixture {
protected:
    // Asks about the entry itself and does not follow links, so a link whose target is gone still
    // counts as existing.
    bool exists(std::string const& path) const { return fs::exists(fs::symlink_status(project_dir() / path)); }

    // Uses EXPECT rather than ASSERT because ASSERT can only return from a void function. After a
    // failure it returns an empty string, so the caller's comparison with the expected answer
    // fails too.
    std::string moved(std::string_view source, std::string_view target)
    {
        auto result = move_merging(state(), source, target);
        EXPECT_TRUE(result.ok()) << source << " -> " << target << ": " << (result.ok() ? "" : result.error().message());
        return result.ok() ? result.value() : std::string();
    }

    // Each call adds one undo step, which the tests count later through undo_depth. A failed
    // ASSERT here leaves only this helper; the calling test runs on.
    void add_scene(std::string const& timeline)
    {
        auto edit = edit_timeline(project(), timeline, TimelineOp { TimelineOp::AddScene {} });
        ASSERT_TRUE(edit.ok()) << edit.error().message();
    }

    // An unreadable depth is reported as a failure and then counted as 0, so the caller still has
    // a number to compare.
    std::uint64_t undo_depth(std::string const& timeline)
    {
        auto depth = history_depth(project(), timeline);
        EXPECT_TRUE(depth.ok()) << timeline;
        return depth.ok() ? depth.value().undo : 0;
    }

    // Looks at the map directly under its mutex instead of calling history_depth, so the answer
    // tells whether an entry is held for exactly this key.
    bool has_history(std::string const& key)
    {
        std::lock_guard lock(state().histories_mutex);
        return state().histories.contains(key);
    }

    // The guard from lock_saved must be held while the baseline is set, and it is released when
    // the helper returns.
    void set_review(std::string const& path, std::string const& text)
    {
        auto guard = lock_saved(*state().reviews);
        set_baseline(guard, path, text);
    }

    // Reads the file afresh on each call. Text that does not parse gives an empty set, which fails
    // a comparison with expected baselines.
    Baselines reviews_on_disk() const
    {
        auto saved = parse_saved(testing::read_whole(reviews_file()));
        return saved ? saved->baselines : Baselines {};
    }
};

TEST_F(MovesTest, ArchivingAndRestoringAFileAnswerWhereItWentAndLeaveNoEmptyArchiveFolders)
{
    put("media/Video/clip.mp4", "frames");
    auto archived = archive_entry(state(), "media/Video/clip.mp4");
    ASSERT_TRUE(archived.ok()) << archived.error().message();
    EXPECT_EQ(archived.value(), ".archive/media/Video/clip.mp4");
    EXPECT_EQ(get(".archive/media/Video/clip.mp4"), "frames");
    EXPECT_FALSE(exists("media/Video/clip.mp4"));

    auto restored = restore_entry(state(), ".archive/media/Video/clip.mp4");
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    EXPECT_EQ(restored.value(), "media/Video/clip.mp4");
    EXPECT_EQ(get("media/Video/clip.mp4"), "frames");
    // Restoring the only file empties first .archive/media/Video and then .archive/media, so
    // pruning has to climb more than one level and stop below .archive.
    EXPECT_FALSE(exists(".archive/media")) << "the emptied archive folders go";
    EXPECT_TRUE(fs::is_directory(project_dir() / ".archive")) << "the archive itself stays";
}

TEST_F(MovesTest, RestoringStopsPruningAtTheFirstFolderThatStillHoldsSomething)
{
    // Taking z.md away empties y, which goes, but x still holds keep.md and ends the climb there.
    put(".archive/x/y/z.md", "z");
    put(".archive/x/keep.md", "k");
    auto restored = restore_entry(state(), ".archive/x/y/z.md");
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    EXPECT_EQ(restored.value(), "x/y/z.md");
    EXPECT_FALSE(exists(".archive/x/y"));
    EXPECT_EQ(get(".archive/x/keep.md"), "k");
}

struct MoveCase {
    char const* name;
    std::vector<std::pair<std::string, std::string>> files;
    // Source and target are relative to the project folder. The answer is where the item really
    // landed, which differs from the target when that name was taken.
    std::string source;
    std::string target;
    std::string answer;
    // Every file expected afterwards with its content; nothing else may exist.
    std::vector<std::pair<std::string, std::string>> after;
};

// A taken name gets a number before its extension, so b.md becomes "b 2.md", and a folder a
// becomes "a 2". Two folders of the same name are merged instead, and the numbering then applies
// to the single files that clash inside them, at whatever depth they meet.
TEST_F(MovesTest, MovesNeverReplaceAndMergeFoldersChildByChild)
{
    std::vector<MoveCase> const cases {
        { "a file onto a free name", { { "a.md", "A" } }, "a.md", "b/a.md", "b/a.md", { { "b/a.md", "A" } } },
        { "a file onto a taken name", { { "a/b.md", "new" }, { ".archive/a/b.md", "old" } }, "a/b.md",
            ".archive/a/b.md", ".archive/a/b 2.md", { { ".archive/a/b.md", "old" }, { ".archive/a/b 2.md", "new" } } },
        { "a folder merges into a folder", { { "a/x.md", "x" }, { "a/both.md", "new" }, { "t/a/both.md", "old" } },
            "a", "t/a", "t/a", { { "t/a/x.md", "x" }, { "t/a/both.md", "old" }, { "t/a/both 2.md", "new" } } },
        { "merging goes down every level", { { "a/s/deep.md", "new" }, { "t/a/s/deep.md", "old" } }, "a", "t/a", "t/a",
            { { "t/a/s/deep.md", "old" }, { "t/a/s/deep 2.md", "new" } } },
        { "a folder onto a file", { { "a/x.md", "x" }, { "t/a", "file" } }, "a", "t/a", "t/a 2",
            { { "t/a", "file" }, { "t/a 2/x.md", "x" } } },
        { "a file onto a folder", { { "n.md", "n" }, { "t/n.md/inner", "i" } }, "n.md", "t/n.md", "t/n 2.md",
            { { "t/n.md/inner", "i" }, { "t/n 2.md", "n" } } },
        // This disk tells letter cases apart: the other file is another item.
        { "a name differing only in letter case", { { "Notes.md", "upper" }, { "notes.md", "lower" } }, "Notes.md",
            "notes.md", "notes 2.md", { { "notes.md", "lower" }, { "notes 2.md", "upper" } } },
    };
    for (auto const& c : cases) {
        // Each case starts from an empty folder, because files left by the case before would turn
        // up in the full listing below.
        fs::remove_all(project_dir());
        fs::create_directories(project_dir());
        for (auto const& [path, text] : c.files)
            put(path, text);
        EXPECT_EQ(moved(c.source, c.target), c.answer) << c.name;
        std::vector<std::pair<std::string, std::string>> found;
        // Only regular files are collected, so a leftover empty folder would not show here. The
        // check that the source is gone covers that for the source itself.
        for (auto const& item : fs::recursive_directory_iterator(project_dir())) {
            if (item.is_regular_file())
                found.emplace_back(fs::relative(item.path(), project_dir()).string(), testing::read_whole(item.path()));
        }
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(found.begin(), found.end());
        auto expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.name;
        EXPECT_FALSE(exists(c.source)) << c.name << ": the source is gone";
    }
}

struct RefusedMoveCase {
    char const* name;
    std::string source;
    std::string target;
    CoreError expected;
};

// The cases share one tree, which works because a refused move leaves the files as they were. The
// last line confirms that for a/x.md.
TEST_F(MovesTest, RefusedMovesSayWhy)
{
    put("a/x.md", "x");
    put("file.md", "f");
    // The first error names the parent that is in the way, file.md, and not the full target. In
    // the second, a/inner/a lies below a, so the move would put the folder inside itself.
    std::vector<RefusedMoveCase> const cases {
        { "the target's parent is a file", "a/x.md", "file.md/x.md", CoreError::not_folder("file.md") },
        { "a folder into its own inside", "a", "a/inner/a", CoreError::into_itself() },
    };
    for (auto const& c : cases) {
        auto result = move_merging(state(), c.source, c.target);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name << ": " << result.error().message();
    }
    auto missing = move_merging(state(), "gone.md", "b/gone.md");
    ASSERT_FALSE(missing.ok());
    // Only the kind of error is checked for a missing source, not its wording.
    EXPECT_TRUE(missing.error().is<CoreError::Io>()) << missing.error().message();
    EXPECT_EQ(get("a/x.md"), "x");
}

TEST_F(MovesTest, MergingKeepsASourceThatStillHoldsWhatTheListingHides)
{
    // A link to a folder outside the project is left out of listings; the
    // merge must not take it away with the emptied source.
    fs::create_directories(m_temp.path() / "outside");
    testing::write_whole(m_temp.path() / "outside/precious.txt", "keep");
    put("a/x.md", "x");
    put("t/a/y.md", "y");
    // After x.md has moved, this link is all that a holds. Removing a with everything in it would
    // lose the link, so a has to stay.
    fs::create_directory_symlink(m_temp.path() / "outside", project_dir() / "a/elsewhere");

    // The answer is still t/a, although the source folder was not removed.
    EXPECT_EQ(moved("a", "t/a"), "t/a");
    EXPECT_EQ(get("t/a/x.md"), "x");
    EXPECT_TRUE(fs::is_symlink(project_dir() / "a/elsewhere")) << "the hidden link stays where it was";
    EXPECT_EQ(testing::read_whole(m_temp.path() / "outside/precious.txt"), "keep");

    // A plain empty source does go.
    put("b/z.md", "z");
    // Puts a folder at the target beforehand, so that b is merged child by child like a above and
    // not simply moved onto a free name.
    put("t/b/w.md", "w");
    EXPECT_EQ(moved("b", "t/b"), "t/b");
    EXPECT_FALSE(exists("b"));
}

// With z.md restored, x holds nothing but a link to a folder outside the project. Pruning must
// count that link as content, or x would be removed along with it.
TEST_F(MovesTest, PruningLeavesArchiveFoldersThatOnlyLookEmpty)
{
    fs::create_directories(m_temp.path() / "outside");
    put(".archive/x/z.md", "z");
    fs::create_directory_symlink(m_temp.path() / "outside", project_dir() / ".archive/x/link");
    auto restored = restore_entry(state(), ".archive/x/z.md");
    ASSERT_TRUE(restored.ok()) << restored.error().message();
    EXPECT_TRUE(fs::is_symlink(project_dir() / ".archive/x/link"));
}

TEST_F(MovesTest, PruningTouchesNothingOutsideTheArchive)
{
    fs::create_directories(project_dir() / ".archive");
    fs::create_directories(project_dir() / "empty/inner");
    // The archive itself has no parent to prune, empty/inner lies outside the archive, and the
    // empty path is the project root. All three succeed without removing a folder, although both
    // folders checked below are empty and would go if emptiness alone decided.
    for (std::string path : { ".archive", "empty/inner", "" }) {
        auto pruned = prune_archive_parents(state(), path);
        EXPECT_TRUE(pruned.ok()) << path;
    }
    EXPECT_TRUE(fs::is_directory(project_dir() / ".archive"));
    EXPECT_TRUE(fs::is_directory(project_dir() / "empty/inner"));
}

// A rename that changes only letter case is refused when the other spelling is a separate file,
// and goes through when the name is free. Unlike a merging move, a rename does not pick a numbered
// name.
TEST_F(MovesTest, RenamingOntoANameDifferingOnlyInLetterCaseReplacesNothing)
{
    put("Notes.md", "upper");
    put("notes.md", "lower");
    auto renamed = rename_carrying(state(), "Notes.md", "notes.md");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().message(), "\"notes.md\" already exists");
    EXPECT_EQ(get("Notes.md"), "upper");
    EXPECT_EQ(get("notes.md"), "lower");

    // There is no draft.md here, so the same kind of rename succeeds and the old spelling
    // disappears.
    put("Draft.md", "draft");
    ASSERT_TRUE(rename_carrying(state(), "Draft.md", "draft.md").ok());
    EXPECT_EQ(get("draft.md"), "draft");
    EXPECT_FALSE(exists("Draft.md"));
}

// Rename and move look at the source before taking the lock; another call
// can rename it or take the target in between. The loser hears what a
// caller that came later would hear, never the system's words or a path
// outside the project.
TEST_F(MovesTest, ARenameThatLostTheRaceSaysWhatIsMissingOrTaken)
{
    put("page.md", "text");
    put("taken.md", "other");
    // No second thread is needed: a source that is already missing and a target that is already
    // taken are what the later caller would meet.
    auto gone = rename_carrying(state(), "gone.md", "new.md");
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().message(), "\"gone.md\" does not exist");
    auto taken = rename_carrying(state(), "page.md", "taken.md");
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error().message(), "\"taken.md\" already exists");
    EXPECT_EQ(get("page.md"), "text");
    EXPECT_EQ(get("taken.md"), "other");
}

TEST_F(MovesTest, RenamingATimelineFolderCarriesItsHistoryAndReviewMarks)
{
    put("t/metadata.json", empty_timeline_json);
    put("t/inner/metadata.json", empty_timeline_json);
    put("t/script.md", "agent text");
    put("u/metadata.json", empty_timeline_json);
    put("docs2/x.md", "x");
    // Different numbers of steps tell the histories apart afterwards: t has two, while t/inner and
    // u have one each. A depth of 1 for u after the rename would mean its old history had
    // survived.
    add_scene("t");
    add_scene("t");
    add_scene("t/inner");
    add_scene("u");
    set_review("t/script.md", "before the agent");
    set_review("docs2/x.md", "other");
    // Removes u straight from the disk, which frees the name for the rename but does not go
    // through a call that would forget u's history.
    fs::remove_all(project_dir() / "u");

    ASSERT_TRUE(rename_carrying(state(), "t", "u").ok());
    EXPECT_EQ(undo_depth("u"), 2U) << "t's history continues as u; u's old one is gone";
    EXPECT_EQ(undo_depth("u/inner"), 1U);
    EXPECT_FALSE(has_history("t"));
    EXPECT_FALSE(has_history("t/inner"));
    // The mark on t/script.md moves to u/script.md with its text unchanged, and the one outside
    // the renamed folder keeps its path.
    EXPECT_EQ(reviews_on_disk(), (Baselines { { "docs2/x.md", "other" }, { "u/script.md", "before the agent" } }));
}

// The name docs is also the beginning of docs2, so paths must be matched by whole parts. A plain
// text prefix test would carry off the baseline of docs2/x.md too.
TEST_F(MovesTest, MovingAFolderCarriesOnlyTheBaselinesBelowIt)
{
    put("docs/p.md", "p");
    put("docs2/x.md", "x");
    set_review("docs/p.md", "old p");
    set_review("docs2/x.md", "old x");
    ASSERT_TRUE(rename_carrying(state(), "docs", "notes").ok());
    EXPECT_EQ(reviews_on_disk(), (Baselines { { "docs2/x.md", "old x" }, { "notes/p.md", "old p" } }));
}

// Archiving drops the history and the baselines instead of carrying them to the new path, as a
// rename does. The timeline named elsewhere is the control that must keep its history throughout.
TEST_F(MovesTest, ArchivingAndDeletingForgetHistoriesOfWhatIsNoLongerATimeline)
{
    put("t/metadata.json", empty_timeline_json);
    put("t/notes.md", "n");
    put("elsewhere/metadata.json", empty_timeline_json);
    add_scene("t");
    add_scene("elsewhere");
    set_review("t/notes.md", "before");

    auto archived = archive_entry(state(), "t");
    ASSERT_TRUE(archived.ok()) << archived.error().message();
    EXPECT_EQ(archived.value(), ".archive/t");
    EXPECT_FALSE(has_history("t"));
    EXPECT_TRUE(has_history("elsewhere"));
    EXPECT_FALSE(fs::exists(reviews_file())) << "the archived file's baseline went, and with it the side file";

    // Editing the archived timeline starts a history under its new path, so that the permanent
    // delete has one to forget.
    add_scene(".archive/t");
    ASSERT_TRUE(has_history(".archive/t"));
    ASSERT_TRUE(delete_permanently(state(), ".archive/t").ok());
    EXPECT_FALSE(has_history(".archive/t"));
    EXPECT_TRUE(has_history("elsewhere"));
    EXPECT_FALSE(exists(".archive/t"));
    EXPECT_TRUE(fs::is_directory(project_dir() / ".archive"));
}

// The archive holds both a timeline with a history and a loose file, and both must go while
// .archive itself remains as an empty folder.
TEST_F(MovesTest, EmptyingTheArchiveKeepsTheFolderAndForgetsItsHistories)
{
    put(".archive/t/metadata.json", empty_timeline_json);
    put(".archive/a.md", "a");
    add_scene(".archive/t");
    ASSERT_TRUE(empty_archive(state()).ok());
    EXPECT_TRUE(fs::is_empty(project_dir() / ".archive"));
    EXPECT_FALSE(has_history(".archive/t"));
}

}
}

/*
 * Runs folder listing, recursive walking and folder making against a real project tree on disk.
 * The two path helpers turn results into plain path lists, so a test can compare content and order
 * in one step, while tests about errors or entry details call the services directly. Most tests
 * start from one shared tree whose exact entries the expected lists and counts depend on. The walk
 * tests also replace the store inside the project state with a wrapper, which lets them refuse a
 * listing or move a folder in the middle of a walk.
 */
#include "project/folder_listing.h"

#include "project/make_folder.h"
#include "project/saved_file.h"
#include "project/walk_files.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

class FolderServices : public testing::ProjectFixture {
protected:
    // Returns only the paths, in the order the listing gave them. A failed listing is recorded as
    // a test failure and yields an empty list, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::vector<std::string> listed(std::string const& folder)
    {
        auto entries = list_folder(state(), folder);
        EXPECT_TRUE(entries.ok()) << folder << ": " << (entries.ok() ? "" : entries.error().message());
        std::vector<std::string> paths;
        if (entries.ok()) {
            for (auto const& entry : entries.value())
                paths.push_back(entry.path);
        }
        return paths;
    }

    // Same contract as listed: a failed walk marks the test as failed and gives back an empty
    // list. The order of the walk is kept unsorted, since several tests check that order.
    std::vector<std::string> walked(std::string const& start, std::uint64_t levels, IncludeHidden hidden, IncludeArchive archive)
    {
        auto entries = walk_files(state(), start, levels, hidden, archive);
        EXPECT_TRUE(entries.ok()) << (entries.ok() ? "" : entries.error().message());
        std::vector<std::string> paths;
        if (entries.ok()) {
            for (auto const& entry : entries.value())
                paths.push_back(entry.path);
        }
        return paths;
    }

    // A small project with typed folders, hidden entries, the archive and
    // real links of every kind.
    void make_tree()
    {
        put("Notes.md", "n");
        put("b/x.txt", "x");
        put("b/c/deep.md", "d");
        put("Cut/metadata.json", R"({"type":"timeline"})");
        put("Cut/media/part-1/clip.mp4", "v");
        put("Voice/metadata.json", R"({"type":"recording"})");
        put("Voice/takes/line-1/take-01.wav", "w");
        put(".notes/secret.md", "s");
        put(".archive/old.md", "o");
        // Hidden and inside the archive at once, so a walk reaches it only when both include flags
        // are Yes.
        put(".archive/.hidden-old.md", "o");
        // This type is not one that makes a typed folder, so the folder stays a plain one and its
        // metadata.json stays visible.
        put("plain/metadata.json", R"({"type":"nothing"})");
        fs::create_directory_symlink(project_dir() / "b", project_dir() / "link-to-folder");
        fs::create_symlink(project_dir() / "Notes.md", project_dir() / "link-to-notes.md");
        // The target is written one line later; creating a symbolic link does not need its target
        // to exist.
        fs::create_symlink(m_temp.path() / "outside.txt", project_dir() / "link-outside");
        testing::write_whole(m_temp.path() / "outside.txt", "out");
        fs::create_symlink(project_dir() / "nowhere", project_dir() / "broken");
    }
};

TEST_F(FolderServices, ListsTheRootWithKindsMediaMarksAndOrder)
{
    make_tree();
    {
        // The inner block ends the guard's life before list_folder runs on the same state.
        auto guard = lock_saved(*state().reviews);
        // Notes.md gets a mark of its own, while the baseline two levels down in b/c/deep.md must
        // show up as a mark on the folder b.
        update_baselines(guard, { { "Notes.md", "old" }, { "b/c/deep.md", "old" } });
    }
    auto entries = list_folder(state(), "");
    ASSERT_TRUE(entries.ok());
    std::vector<std::string> lines;
    for (auto const& e : entries.value()) {
        // One line per entry: path, kind, media kind, size or a dash, then the optional marks.
        // Notes.md holds the single byte "n", so it reads "Notes.md file text 1 review".
        lines.push_back(e.path + " " + std::string(entry_kind_name(e.kind)) + " " + std::string(media_kind_name(e.media))
            + (e.size ? " " + std::to_string(*e.size) : std::string(" -")) + (e.hidden ? " hidden" : "") + (e.review ? " review" : ""));
    }
    // Folders come before files, each group ordered without regard to case (b, Cut, plain, Voice),
    // and the archive goes last although it is a folder. The broken link is still listed, as a
    // file without a size.
    std::vector<std::string> const expected {
        ".notes folder other - hidden",
        "b folder other - review",
        "Cut timeline other -",
        "plain folder other -",
        "Voice recording other -",
        "broken file other -",
        "link-to-notes.md file text 1",
        "Notes.md file text 1 review",
        ".archive folder other - hidden",
    };
    EXPECT_EQ(lines, expected) << "links to folders and outside the project are left out";
}

TEST_F(FolderServices, ListingATypedFolderHidesItsOwnFile)
{
    make_tree();
    // Only the exact name metadata.json is held back in a typed folder; a longer name that begins
    // the same way must stay listed.
    fs::create_directories(project_dir() / "Cut/metadata.json.d");
    EXPECT_EQ(listed("Cut"), (std::vector<std::string> { "Cut/media", "Cut/metadata.json.d" }));
    EXPECT_EQ(listed("plain"), (std::vector<std::string> { "plain/metadata.json" }));
    // Backslashes are accepted as separators, and the answer comes back with forward slashes.
    EXPECT_EQ(listed("b\\c"), (std::vector<std::string> { "b/c/deep.md" }));
    // A lone slash means the project root, unlike "/etc", which is refused as an absolute path.
    EXPECT_EQ(listed("/"), listed("."));
}

TEST_F(FolderServices, RefusesWhatIsNotAFolder)
{
    make_tree();
    struct Case {
        char const* name;
        char const* path;
        CoreError expected;
    };
    // Expected errors are compared whole, so both the kind of error and the path it carries count.
    // The last row shows that a link to a real folder inside the project is still refused as a
    // folder to list.
    std::vector<Case> const cases {
        { "a file", "Notes.md", CoreError::not_folder("Notes.md") },
        { "missing", "nope", CoreError::missing("nope") },
        { "leaving", "../x", CoreError(PathError::leaves_project("../x")) },
        { "absolute", "/etc", CoreError(PathError::absolute_path("/etc")) },
        { "through a link", "link-to-folder", CoreError::not_folder("link-to-folder") },
    };
    for (auto const& c : cases) {
        auto entries = list_folder(state(), c.path);
        ASSERT_FALSE(entries.ok()) << c.name;
        EXPECT_EQ(entries.error(), c.expected) << c.name << ": " << entries.error().message();
    }
    // A walk checks its starting point too: a file gives the same error as a listing does, not an
    // empty result.
    auto walk = walk_files(state(), "Notes.md", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
    ASSERT_FALSE(walk.ok());
    EXPECT_EQ(walk.error(), CoreError::not_folder("Notes.md"));
}

TEST_F(FolderServices, AListingDropsStaleBaselines)
{
    put("a.md", "x");
    {
        auto guard = lock_saved(*state().reviews);
        // Only a.md exists on disk, so the baseline of gone.md has no file behind it. The listing
        // of the root below is what must drop it.
        update_baselines(guard, { { "a.md", "old" }, { "gone.md", "old" } });
    }
    EXPECT_EQ(listed(""), (std::vector<std::string> { "a.md" }));
    open();
    EXPECT_EQ(lock_saved(*state().reviews).baselines().count("gone.md"), 0u);
}

TEST_F(FolderServices, WalksWithHiddenAndArchiveRules)
{
    make_tree();
    // Paths are in byte order, so capitals come before small letters, unlike in a listing. The
    // metadata.json files of Cut and Voice are missing because those folders are typed, while the
    // one in plain appears. Links to a folder or out of the project are absent.
    std::vector<std::string> const plain {
        "Cut", "Cut/media", "Cut/media/part-1", "Cut/media/part-1/clip.mp4", "Notes.md", "Voice", "Voice/takes",
        "Voice/takes/line-1", "Voice/takes/line-1/take-01.wav", "b", "b/c", "b/c/deep.md", "b/x.txt", "broken",
        "link-to-notes.md", "plain", "plain/metadata.json",
    };
    EXPECT_EQ(walked("", unlimited_levels, IncludeHidden::No, IncludeArchive::No), plain);

    auto with_archive = walked("", unlimited_levels, IncludeHidden::No, IncludeArchive::Yes);
    // The two extra entries are the archive folder and old.md; its hidden file stays out while
    // hidden entries are not asked for.
    EXPECT_EQ(with_archive.size(), plain.size() + 2);
    EXPECT_EQ(with_archive[0], ".archive");
    EXPECT_EQ(with_archive[1], ".archive/old.md");

    auto with_hidden = walked("", unlimited_levels, IncludeHidden::Yes, IncludeArchive::No);
    // The dot sorts before the letters, so the hidden folder and its file lead the result. Asking
    // for hidden entries does not bring in the archive, although its name begins with a dot too.
    EXPECT_EQ(std::vector<std::string>(with_hidden.begin(), with_hidden.begin() + 2), (std::vector<std::string> { ".notes", ".notes/secret.md" }));
    EXPECT_EQ(with_hidden.size(), plain.size() + 2);

    auto both = walked("", unlimited_levels, IncludeHidden::Yes, IncludeArchive::Yes);
    // Five more: .archive with its two files, and .notes with its one file. The fifth is the
    // hidden file in the archive, which neither flag brings in alone.
    EXPECT_EQ(both.size(), plain.size() + 5);
    EXPECT_EQ(both[1], ".archive/.hidden-old.md");
}

TEST_F(FolderServices, WalksOnlyAsManyLevelsAsAsked)
{
    make_tree();
    auto one = walked("b", 1, IncludeHidden::No, IncludeArchive::No);
    EXPECT_EQ(one, (std::vector<std::string> { "b/c", "b/x.txt" }));
    // Zero levels is treated as one, so it neither returns an empty result nor means unlimited.
    EXPECT_EQ(walked("b", 0, IncludeHidden::No, IncludeArchive::No), one);
    EXPECT_EQ(walked("b", 2, IncludeHidden::No, IncludeArchive::No), (std::vector<std::string> { "b/c", "b/c/deep.md", "b/x.txt" }));
    // The clip lies three levels below Cut, so two levels stop at its folder part-1.
    EXPECT_EQ(walked("Cut", 2, IncludeHidden::No, IncludeArchive::No), (std::vector<std::string> { "Cut/media", "Cut/media/part-1" }));
}

// Enough folders for the walk to list them on several threads, with names
// whose byte order differs from folder-by-folder order ("Take 2" sorts
// between "Take" and "Take/..."), checked against the file system's own
// recursive listing many times over.
TEST_F(FolderServices, ALargeWalkOnSeveralThreadsAnswersInPathOrder)
{
    // Each section adds 12 folders: itself, four takes, four Deeper folders, and Cut with media
    // and part-1. That makes 144 folders below the root.
    for (int s = 0; s < 12; ++s) {
        auto const section = "Section " + std::to_string(s);
        for (auto const* take : { "Take", "Take 2", "Take-3", "Take.4" }) {
            put(section + "/" + take + "/clip.mp4", "v");
            put(section + "/" + take + "/Deeper/still.png", "p");
        }
        put(section + "/Cut/metadata.json", R"({"type":"timeline"})");
        put(section + "/Cut/media/part-1/clip.mp4", "v");
    }
    std::vector<std::string> expected;
    for (auto const& item : fs::recursive_directory_iterator(project_dir())) {
        auto path = fs::relative(item.path(), project_dir()).generic_string();
        // The typed folder's own file is the one difference between the raw file system listing
        // and the walk. Nothing hidden, archived or linked is put here; adding such entries would
        // need more filtering.
        if (!path.ends_with("Cut/metadata.json"))
            expected.push_back(path);
    }
    // Plain string comparison gives the expected byte order. Space, hyphen and dot all sort before
    // the slash, so "Take", "Take 2", "Take-3" and "Take.4" all precede "Take/Deeper", and a
    // depth-first order would not match.
    std::sort(expected.begin(), expected.end());
    for (int round = 0; round < 20; ++round)
        ASSERT_EQ(walked("", unlimited_levels, IncludeHidden::No, IncludeArchive::No), expected) << round;

    auto entries = walk_files(state(), "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
    ASSERT_TRUE(entries.ok());
    // The path comparison above says nothing about kinds, so one typed folder is looked up to show
    // that the threaded walk still recognises it.
    auto const cut = std::find_if(entries.value().begin(), entries.value().end(), [](Entry const& e) { return e.path == "Section 3/Cut"; });
    ASSERT_NE(cut, entries.value().end());
    EXPECT_EQ(cut->kind, EntryKind::Timeline);
}

// A folder that cannot be listed ends the walk with its error; of several,
// the first in path order answers, whichever thread met it.
TEST_F(FolderServices, AWalkEndsWithTheFirstListingFailure)
{
    for (int s = 0; s < 12; ++s) {
        for (int t = 0; t < 4; ++t)
            put("Section " + std::to_string(s) + "/Take " + std::to_string(t) + "/clip.mp4", "v");
    }
    auto refusing = std::make_shared<testing::CountingStore>(state().store);
    // In path order "Section 1/Take 3" comes first, though it is named second here. "Section 4"
    // lies one level higher, so a walk may well meet it earlier, and its error must still lose.
    refusing->refused_lists = { "Section 9/Take 2", "Section 1/Take 3", "Section 4" };
    state().store = refusing;
    for (int round = 0; round < 20; ++round) {
        auto walked = walk_files(state(), "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
        ASSERT_FALSE(walked.ok());
        EXPECT_EQ(walked.error().message(), "Input/output error in Section 1/Take 3 (os error 5)") << round;
    }
}

// Another agent moves a folder away after the walk listed its parent and
// before the walk lists it: the walk answers what it found, not an error.
TEST_F(FolderServices, AFolderMovedAwayDuringAWalkIsLeftOut)
{
    class MovingStore final : public testing::ForwardingStore {
    public:
        using testing::ForwardingStore::ForwardingStore;
        IoResult<std::vector<StoreEntry>> list(std::string_view folder) const override
        {
            // The real listing is taken before the move, so the walk is handed "Section 2/Take 1"
            // as an entry that no longer exists when it goes on to list it.
            auto listed = testing::ForwardingStore::list(folder);
            // The exchange returns the old value, so only the first listing of Section 2 performs
            // the move, even if listings run on several threads.
            if (folder == "Section 2" && !moved.exchange(true)) {
                EXPECT_TRUE(testing::ForwardingStore::rename("Section 2/Take 1", "Elsewhere").ok());
            }
            return listed;
        }
        // Mutable because list is const in the store interface, yet has to remember that the move
        // was done.
        mutable std::atomic<bool> moved { false };
    };
    for (int t = 0; t < 3; ++t)
        put("Section 2/Take " + std::to_string(t) + "/clip.mp4", "v");
    state().store = std::make_shared<MovingStore>(state().store);
    auto walked = walk_files(state(), "", unlimited_levels, IncludeHidden::No, IncludeArchive::No);
    ASSERT_TRUE(walked.ok()) << walked.error().message();
    std::vector<std::string> paths;
    for (auto const& entry : walked.value())
        paths.push_back(entry.path);
    // The clip in the sibling folder proves that the walk went on after the loss. Whether the
    // entry "Section 2/Take 1" itself appears is deliberately left open; only the clip below it
    // must be gone.
    EXPECT_TRUE(std::find(paths.begin(), paths.end(), "Section 2/Take 2/clip.mp4") != paths.end());
    EXPECT_TRUE(std::find(paths.begin(), paths.end(), "Section 2/Take 1/clip.mp4") == paths.end());
}

TEST_F(FolderServices, MakeFolderTakesAFreeName)
{
    make_tree();
    fs::create_directories(project_dir() / "b/Cut.final");
    struct Case {
        char const* name;
        char const* parent;
        char const* folder;
        Result<std::string> expected;
    };
    // The rows run in order on one tree and build on each other: the second creates "b/Cut
    // 2.final", which is why the third gets number 3. Trimming covers the em space as well as
    // plain spaces. The archive's name is reserved at the top in any case, with the error keeping
    // the spelling given, but is an ordinary name inside b.
    std::vector<Case> const cases {
        { "a free name, trimmed", "", "  New \xE2\x80\x83", std::string("New") },
        { "a taken name keeps its extension", "b", "Cut.final", std::string("b/Cut 2.final") },
        { "the next number", "b", "Cut.final", std::string("b/Cut 3.final") },
        { "the archive's name at the top", "", " .ARCHIVE ", CoreError::archive_reserved(".ARCHIVE") },
        { "inside the archive", ".archive", "x", CoreError::archive_reserved(".archive") },
        { "the archive's name lower down", "b", ".archive", std::string("b/.archive") },
        { "an empty name", "", "   ", CoreError(PathError::empty_name()) },
        { "a name with a slash", "", "a/b", CoreError(PathError::bad_name("a/b")) },
        { "a missing parent", "nope", "x", CoreError::missing("nope") },
        { "a parent that is a file", "Notes.md", "x", CoreError::not_folder("Notes.md") },
    };
    for (auto const& c : cases) {
        auto made = make_folder(state(), c.parent, c.folder);
        // Success is compared first and stops the test on a mismatch, so the code below reads a
        // value or an error only where both sides have one.
        ASSERT_EQ(made.ok(), c.expected.ok()) << c.name << ": " << (made.ok() ? made.value() : made.error().message());
        if (!made.ok()) {
            EXPECT_EQ(made.error(), c.expected.error()) << c.name << ": " << made.error().message();
            continue;
        }
        EXPECT_EQ(made.value(), c.expected.value()) << c.name;
        EXPECT_TRUE(fs::is_directory(project_dir() / made.value())) << c.name;
    }
}

}
}

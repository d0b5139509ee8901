/*
 * Tests how a project's baselines, a map from a file's path to a text, are read from a JSON side
 * file and kept there. Callers take a guard, change the map through set_baseline, update_baselines
 * or remove_baseline, and each real change goes to the store at once. lock_saved gives the map as
 * it stands, while lock_reviews first drops the baselines whose file is gone. Tests on disk call
 * open() again before a last look, so that they see what the side file holds and not what memory
 * still has.
 */
#include "project/saved_file.h"

#include "json/json.h"
#include "project/saved_json.h"
#include "project_fixture.h"
#include "store/memory_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace tarnwick {
namespace {

using testing::CountingStore;
using testing::read_whole;

// A refused file loads as an empty map, so `expected` tells both whether the file was accepted and
// what came out of it.
struct LoadCase {
    char const* name;
    std::string file;
    Baselines expected;
};

// The holder belongs to project "/p". Where a refused file still carries a baseline for a.md, the
// empty result shows that the file was turned down as a whole.
TEST(SavedFile, LoadsOnlyWellFormedFilesOfItsProject)
{
    Baselines const one { { "a.md", "A" } };
    // A path repeated inside the baselines takes its last text, but a repeated key of the outer
    // object refuses the file. The version 4294967296 is 2 to the power 32, the first that no
    // longer fits 32 bits; cut down to 32 bits it would pass for 0.
    std::vector<LoadCase> const cases {
        { "object form", R"({"version":1,"project":"/p","baselines":{"a.md":"A"}})", one },
        { "any version in range", R"({"version":7,"project":"/p","baselines":{"a.md":"A"}})", one },
        { "white space around", " \r\n\t{\"version\":1,\"project\":\"/p\",\"baselines\":{\"a.md\":\"A\"}}\n ", one },
        { "unknown keys skipped", R"({"x":[1],"version":1,"project":"/p","baselines":{"a.md":"A"}})", one },
        { "later path wins", R"({"version":1,"project":"/p","baselines":{"a.md":"old","a.md":"A"}})", one },
        { "array form", R"([1,"/p",{"a.md":"A"}])", one },
        { "negative version", R"({"version":-1,"project":"/p","baselines":{"a.md":"A"}})", {} },
        { "fractional version", R"({"version":1.5,"project":"/p","baselines":{"a.md":"A"}})", {} },
        { "version as text", R"({"version":"1","project":"/p","baselines":{"a.md":"A"}})", {} },
        { "version above 32 bits", R"({"version":4294967296,"project":"/p","baselines":{"a.md":"A"}})", {} },
        { "missing version", R"({"project":"/p","baselines":{"a.md":"A"}})", {} },
        { "missing baselines", R"({"version":1,"project":"/p"})", {} },
        { "repeated key", R"({"version":1,"version":1,"project":"/p","baselines":{}})", {} },
        { "a baseline that is not text", R"({"version":1,"project":"/p","baselines":{"a.md":1}})", {} },
        { "another project", R"({"version":1,"project":"/q","baselines":{"a.md":"A"}})", {} },
        { "no project", R"({"version":1,"baselines":{"a.md":"A"}})", {} },
        { "array of two", R"([1,"/p"])", {} },
        { "trailing text", R"({"version":1,"project":"/p","baselines":{}} x)", {} },
        { "invalid UTF-8", "{\"version\":1,\"project\":\"/p\",\"baselines\":{\"a.md\":\"\xFF\"}}", {} },
        { "not JSON", "garbage", {} },
    };
    for (auto const& c : cases) {
        // The file has to be in the store before the holder is first locked, because a holder
        // reads its file only once. Each case gets a new store and holder for the same reason.
        auto store = std::make_shared<MemoryStore>();
        ASSERT_TRUE(store->write("f.json", c.file).ok());
        SavedFile holder("f.json", "/p", store);
        auto guard = lock_saved(holder);
        EXPECT_EQ(guard.baselines(), c.expected) << c.name;
    }
}

// The side file's bytes are those of the whole value written pretty, which
// stored projects were written with; awkward texts included.
TEST(SavedFile, WritesTheBytesOfThePrettyValue)
{
    // Beside quotes and control characters, these hold bytes that are not valid UTF-8 (\xFF\xC3),
    // the line separator U+2028 and a character of four bytes. Both writers must treat each of
    // them alike.
    std::vector<Saved> const cases {
        { 1, "/p", {} },
        { 1, "", { { "a.md", "" } } },
        { 1, "/home/ana/Vid\xC3\xA9os \"one\"", { { "a.md", "line\nquote \" back\\slash\ttab \x01\x1F\x7F" }, { "b/c.md", "\xFF\xC3 half" } } },
        { 7, "/p", { { "\xE2\x80\xA8 sep.md", "\xF0\x9F\x8E\xAC clapper, </script>" }, { "z", std::string(5000, 'z') } } },
    };
    for (auto const& saved : cases) {
        // The same content built by hand as a general JSON value, which write_saved_text must
        // match byte for byte.
        json::Value baselines = json::Value::object();
        for (auto const& [path, text] : saved.baselines)
            baselines.push(path, text);
        json::Value object = json::Value::object();
        object.push("version", static_cast<std::uint64_t>(saved.version));
        object.push("project", saved.project);
        object.push("baselines", std::move(baselines));
        EXPECT_EQ(write_saved_text(saved), json::write(object, json::Style::Pretty)) << saved.project;
    }
}

// A holder made for "/p" refuses a file of this shape, as the "no project" case above shows; the
// default holder takes it.
TEST(SavedFile, TheDefaultHolderAcceptsAFileWithoutProject)
{
    auto holder = default_side_file();
    EXPECT_EQ(holder->name(), "reviews.json");
    ASSERT_TRUE(holder->store().write("reviews.json", R"({"version":1,"baselines":{"a":"b"}})").ok());
    auto guard = lock_saved(*holder);
    EXPECT_EQ(guard.baselines().size(), 1u);
}

// The write count goes 2, 2, 3, 3, 4 through the steps below: set_baseline writes on every call,
// while update_baselines and remove_baseline write only when the map really changes.
TEST(SavedFile, ReadsItsFileOnceAndWritesOnlyWhatChanged)
{
    auto store = std::make_shared<CountingStore>(std::make_shared<MemoryStore>());
    SavedFile holder("f.json", "/p", store);
    {
        auto guard = lock_saved(holder);
        EXPECT_TRUE(guard.baselines().empty());
        set_baseline(guard, "a", "1");
        set_baseline(guard, "a", "1");
    }
    EXPECT_EQ(store->writes.load(), 2) << "set_baseline rewrites even when unchanged";
    {
        auto guard = lock_saved(holder);
        update_baselines(guard, { { "a", "1" } });
        EXPECT_EQ(store->writes.load(), 2) << "unchanged pairs write nothing";
        update_baselines(guard, { { "a", "1" }, { "b", "2" }, { "c", "3" } });
        EXPECT_EQ(store->writes.load(), 3) << "one write for several changes";
        remove_baseline(guard, "missing");
        EXPECT_EQ(store->writes.load(), 3);
        // Two baselines, b and c, are left, so the file is written again. Had it been deleted, the
        // store would have counted a remove and no write.
        remove_baseline(guard, "a");
        EXPECT_EQ(store->writes.load(), 4);
    }
    // One read serves both guards, although the file did not exist at the first. The store counts
    // a read before passing it on, so a failed one counts too.
    EXPECT_EQ(store->reads.load(), 1);
}

class SideFileOnDisk : public testing::ProjectFixture { };

TEST_F(SideFileOnDisk, MatchesTheGoldenFileAndPythonReadsIt)
{
    put("Notes.md", "new");
    put("a/b.txt", "new");
    {
        auto guard = lock_reviews(state());
        update_baselines(guard, { { "Notes.md", "line one\nline \"two\"\n" }, { "a/b.txt", "caf\xC3\xA9\t<tab>" } });
    }
    auto text = read_whole(reviews_file());
    auto golden = read_whole(TARNWICK_TEST_DATA "/side_file.json");
    // The golden file has a marker where the root goes, as the temporary folder is not known
    // beforehand; 6 is the marker's length. The root is put in as it is, so the texts match only
    // if it has nothing that JSON would escape.
    auto root_marker = golden.find("@ROOT@");
    ASSERT_NE(root_marker, std::string::npos);
    golden.replace(root_marker, 6, project().root());
    EXPECT_EQ(text, golden);
    // Comparing with the golden file would not notice a final newline that both had.
    EXPECT_NE(text.back(), '\n');
    // The expression stands inside single quotes on the shell's command line, so it must use
    // double quotes only. Turning the object into a list gives its keys in file order, which
    // checks the order as well.
    EXPECT_TRUE(testing::python_json_check(reviews_file(),
        "data[\"version\"] == 1 and list(data[\"baselines\"]) == [\"Notes.md\", \"a/b.txt\"] and "
        "data[\"baselines\"][\"a/b.txt\"] == \"caf\\u00e9\\t<tab>\""));
}

TEST_F(SideFileOnDisk, RemovingTheLastBaselineRemovesTheFile)
{
    put("a.md", "x");
    // One guard is held to the end, so both the writing and the removal are seen to happen during
    // the call, not when the guard is released.
    auto guard = lock_reviews(state());
    set_baseline(guard, "a.md", "old");
    EXPECT_TRUE(std::filesystem::exists(reviews_file()));
    remove_baseline(guard, "a.md");
    EXPECT_FALSE(std::filesystem::exists(reviews_file()));
}

TEST_F(SideFileOnDisk, LockReviewsDropsBaselinesOfFilesThatAreGone)
{
    put("kept.md", "x");
    put("gone.md", "x");
    put("dir/now-folder", "x");
    {
        // lock_saved is used to fill the map because it doesn't look at the project's files.
        auto guard = lock_saved(*state().reviews);
        update_baselines(guard, { { "kept.md", "k" }, { "gone.md", "g" }, { "dir/now-folder", "f" } });
    }
    std::filesystem::remove(project_dir() / "gone.md");
    std::filesystem::remove(project_dir() / "dir/now-folder");
    // The path exists again, but as a folder, which doesn't count as the baseline's file.
    std::filesystem::create_directories(project_dir() / "dir/now-folder");
    {
        auto guard = lock_saved(*state().reviews);
        EXPECT_EQ(guard.baselines().size(), 3u) << "lock_saved alone keeps them";
    }
    {
        auto guard = lock_reviews(state());
        EXPECT_EQ(guard.baselines(), (Baselines { { "kept.md", "k" } }));
    }
    // lock_saved after a new load shows the side file's own content; lock_reviews here would drop
    // the stale entries again and hide a file that was never rewritten.
    open();
    auto guard = lock_saved(*state().reviews);
    EXPECT_EQ(guard.baselines(), (Baselines { { "kept.md", "k" } })) << "the file was rewritten";
}

// `change` runs between two calls of lock_reviews, and `expected` is what the second call, and
// then the side file, must hold.
struct LaterChange {
    char const* name;
    std::function<void()> change;
    Baselines expected;
};

// lock_reviews looks again only at folders whose entries changed since it
// last found their baselines to be files: each change below comes after
// such a look, and is looked for once it lies well in the past too (a
// folder changed just now is always looked at).
TEST_F(SideFileOnDisk, LockReviewsSeesChangesMadeAfterItsLastLook)
{
    namespace fs = std::filesystem;
    // The baselines lie in three folders, the root, a and a/b, so a change in one has to be
    // noticed while the others stay as they were.
    Baselines const all { { "top.md", "t" }, { "a/b/deep.md", "d" }, { "a/b/other.md", "o" }, { "a/c.md", "c" } };
    auto without = [&](std::initializer_list<char const*> paths) {
        auto left = all;
        for (auto const* path : paths)
            left.erase(path);
        return left;
    };
    // A renamed file loses its baseline, which doesn't follow it to a/d.md. Behind the link the
    // files can still be reached, yet their baselines go too. Adding never.md changes no folder on
    // disk, only the map, so looking at folder changes alone would miss it.
    std::vector<LaterChange> const cases {
        { "a file removed", [this] { fs::remove(project_dir() / "a/b/deep.md"); }, without({ "a/b/deep.md" }) },
        { "a file at the root removed", [this] { fs::remove(project_dir() / "top.md"); }, without({ "top.md" }) },
        { "a file renamed", [this] { fs::rename(project_dir() / "a/c.md", project_dir() / "a/d.md"); },
            without({ "a/c.md" }) },
        { "a file replaced by a folder",
            [this] {
                fs::remove(project_dir() / "a/c.md");
                fs::create_directories(project_dir() / "a/c.md");
            },
            without({ "a/c.md" }) },
        { "a folder above removed", [this] { fs::remove_all(project_dir() / "a/b"); },
            without({ "a/b/deep.md", "a/b/other.md" }) },
        { "a folder above replaced by a link to a copy",
            [this] {
                fs::rename(project_dir() / "a/b", project_dir() / "b-copy");
                fs::create_directory_symlink(project_dir() / "b-copy", project_dir() / "a/b");
            },
            without({ "a/b/deep.md", "a/b/other.md" }) },
        { "a baseline added for a file that is not there",
            [this] {
                auto guard = lock_saved(*state().reviews);
                set_baseline(guard, "a/b/never.md", "n");
            },
            all },
        { "nothing changed", [] {}, all },
    };
    for (auto const& c : cases) {
        // Only the project folder is emptied. The side file lies in the configuration folder and
        // still holds what the last case left, which update_baselines below fills up to `all`
        // again.
        fs::remove_all(project_dir());
        for (auto const& [path, text] : all)
            put(path, "now");
        open();
        {
            auto guard = lock_saved(*state().reviews);
            update_baselines(guard, std::vector<std::pair<std::string, std::string>>(all.begin(), all.end()));
        }
        // Past any time stamp's rounding, so that the first look settles
        // every folder and the change cannot pass for one it saw.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // The guard is a temporary and is gone at the end of this statement, so `change` can take
        // the lock itself.
        EXPECT_EQ(lock_reviews(state()).baselines(), all) << c.name;
        c.change();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(lock_reviews(state()).baselines(), c.expected) << c.name;
        open();
        EXPECT_EQ(lock_saved(*state().reviews).baselines(), c.expected) << c.name << ": the side file";
    }
}

// Runs `look` at the first question about `watched`, on the asking thread.
class LookingStore final : public testing::ForwardingStore {
public:
    using ForwardingStore::ForwardingStore;

    // The exchange lets `look` run once, however often or from however many threads the question
    // comes. It runs before the answer is given, so the asker is still waiting in the middle of
    // its work.
    PathKind kind(std::string_view path) const override
    {
        if (path == watched && !looked.exchange(true))
            look();
        return ForwardingStore::kind(path);
    }

    std::string watched;
    std::function<void()> look;
    mutable std::atomic<bool> looked { false };
};

TEST_F(SideFileOnDisk, LockReviewsAsksTheStoreWithTheLockLetGo)
{
    put("a.md", "x");
    {
        // The baseline is set before the store is swapped, so that lock_reviews has a file to ask
        // about.
        auto guard = lock_saved(*state().reviews);
        set_baseline(guard, "a.md", "old");
    }
    auto store = std::make_shared<LookingStore>(state().store);
    store->watched = "a.md";
    // While lock_reviews asks about a.md, another caller of the project
    // (the window's review, an agent's write) takes the lock. Its thread is
    // left to end by itself, so a lock held across the question fails the
    // test instead of hanging it.
    auto other = std::make_shared<std::promise<std::size_t>>();
    auto taken = other->get_future().share();
    store->look = [&, other] {
        std::thread([this, other] { other->set_value(lock_saved(*state().reviews).baselines().size()); }).detach();
        // Twenty seconds is only the upper bound; the wait ends as soon as the other thread has
        // its answer. A failure here doesn't stop lock_reviews from finishing.
        EXPECT_EQ(taken.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the lock was held while the store was asked";
    };
    state().store = store;
    EXPECT_EQ(lock_reviews(state()).baselines(), (Baselines { { "a.md", "old" } }));
    // Without the question being asked, nothing would have tried the lock and the test would prove
    // nothing.
    EXPECT_TRUE(store->looked);
    EXPECT_EQ(taken.get(), 1u);
}

TEST_F(SideFileOnDisk, AFailedWriteKeepsTheOldFileWholeAndTheChangeInMemory)
{
    put("a.md", "x");
    {
        auto guard = lock_reviews(state());
        set_baseline(guard, "a.md", "small");
    }
    auto before = read_whole(reviews_file());

    {
        // The 100000 bytes below cannot fit in 4096, while the small file before did. Declared
        // before the guard, the limit is lifted only after the guard is released.
        testing::FileSizeLimit limit(4096);
        auto guard = lock_reviews(state());
        set_baseline(guard, "a.md", std::string(100000, 'y'));
        EXPECT_EQ(guard.baselines().at("a.md").size(), 100000u);
    }

    EXPECT_EQ(read_whole(reviews_file()), before);
    // The failed write must not leave a partly written file beside the old one.
    for (auto const& item : std::filesystem::directory_iterator(reviews_dir()))
        EXPECT_EQ(item.path().filename(), reviews_file().filename()) << "left behind: " << item.path();

    // The next successful write catches the file up.
    {
        auto guard = lock_reviews(state());
        // A write puts out the whole map, so setting b.md also saves the large text of a.md that
        // failed before. That b.md has no file doesn't matter here, as only lock_reviews would
        // drop it.
        set_baseline(guard, "b.md", "b");
    }
    open();
    auto guard = lock_saved(*state().reviews);
    EXPECT_EQ(guard.baselines().at("a.md").size(), 100000u);
}

}
}

#include "store/disk_store.h"

#include "file_system.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

using tarnwick::testing::TempFolder;

std::string outcome(IoResult<void> const& result)
{
    return result.ok() ? "ok" : result.error().text;
}

class DiskStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_temp.make_folder("project");
        auto opened = open_folder_store(m_temp / "project");
        ASSERT_TRUE(opened.ok());
        m_store = opened.value();
    }

    std::string root() const { return m_store->root(); }

    std::vector<std::string> names_in(std::string const& folder) const
    {
        std::vector<std::string> names;
        auto listed = platform::list_directory(m_temp / folder);
        for (auto const& entry : listed.value())
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_temp;
    std::shared_ptr<DiskStore> m_store;
};

TEST_F(DiskStoreTest, OpenFolderStore)
{
    m_temp.make_file("file.txt", "x");
    m_temp.make_link("via-link", "project");

    auto through_link = open_folder_store(m_temp / "via-link");
    ASSERT_TRUE(through_link.ok());
    EXPECT_EQ(through_link.value()->root(), m_temp / "project");
    auto with_dots = open_folder_store(m_temp / "project/./");
    ASSERT_TRUE(with_dots.ok());
    EXPECT_EQ(with_dots.value()->root(), m_temp / "project");

    auto of_file = open_folder_store(m_temp / "file.txt");
    ASSERT_FALSE(of_file.ok());
    EXPECT_EQ(of_file.error().text, (m_temp / "file.txt") + " is not a folder");
    EXPECT_EQ(of_file.error().kind, IoErrorKind::NotFolder);

    auto missing = open_folder_store(m_temp / "missing");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
}

TEST_F(DiskStoreTest, WriteReadListKind)
{
    ASSERT_TRUE(m_store->write("a/b/c.txt", "hello").ok());
    ASSERT_TRUE(m_store->write("top.txt", "").ok());
    EXPECT_EQ(m_store->read("a/b/c.txt").value(), "hello");
    EXPECT_EQ(m_store->kind(""), PathKind::Folder);
    EXPECT_EQ(m_store->kind("a/b"), PathKind::Folder);
    EXPECT_EQ(m_store->kind("a/b/c.txt"), PathKind::File);
    EXPECT_EQ(m_store->kind("a/x"), PathKind::Missing);
    EXPECT_EQ(m_store->kind("top.txt/x"), PathKind::Missing);

    auto listed = m_store->list("").value();
    std::sort(listed.begin(), listed.end(), [](auto& l, auto& r) { return l.name < r.name; });
    std::vector<StoreEntry> const expected { { std::nullopt, "a", false }, { 0, "top.txt", true } };
    EXPECT_EQ(listed, expected);

    EXPECT_EQ(m_store->read("nope.txt").error().text, "No such file or directory (os error 2)");
    EXPECT_EQ(m_store->read("a").error().text, "Is a directory (os error 21)");
    EXPECT_EQ(m_store->list("top.txt").error().text, "Not a directory (os error 20)");
    EXPECT_EQ(m_store->list("nope").error().text, "No such file or directory (os error 2)");

    // The replaced file is whole and no temporary file is left.
    ASSERT_TRUE(m_store->write("a/b/c.txt", "second").ok());
    EXPECT_EQ(m_store->read("a/b/c.txt").value(), "second");
    EXPECT_EQ(names_in("project/a/b"), std::vector<std::string> { "c.txt" });
}

TEST_F(DiskStoreTest, WritingTheRootOrOverAFolderFails)
{
    m_temp.make_file("project/folder/inside.txt", "x");
    EXPECT_EQ(outcome(m_store->write("folder", "data")), "Is a directory (os error 21)");
    EXPECT_EQ(names_in("project/folder"), std::vector<std::string> { "inside.txt" });
    EXPECT_EQ(names_in("project"), std::vector<std::string> { "folder" });
    EXPECT_EQ(outcome(m_store->write("", "data")), "Is a directory (os error 21)");
    EXPECT_EQ(names_in(""), std::vector<std::string> { "project" });
}

TEST_F(DiskStoreTest, CreateDirAll)
{
    EXPECT_EQ(outcome(m_store->create_dir_all("x/y/z")), "ok");
    EXPECT_EQ(outcome(m_store->create_dir_all("x/y")), "ok");
    EXPECT_EQ(outcome(m_store->create_dir_all("")), "ok");
    ASSERT_TRUE(m_store->write("f", "1").ok());
    // A file where a folder is to be made is named, as the memory store
    // names it, rather than answered with the system's "File exists".
    EXPECT_EQ(outcome(m_store->create_dir_all("f")), "f is a file");
    EXPECT_EQ(outcome(m_store->create_dir_all("f/g")), "f is a file");
    EXPECT_EQ(outcome(m_store->create_dir_all("x/y/z/f2/g")), "ok");
    ASSERT_TRUE(m_store->write("x/y/file", "1").ok());
    EXPECT_EQ(outcome(m_store->create_dir_all("x/y/file/g/h")), "x/y/file is a file");
    EXPECT_EQ(outcome(m_store->write("x/y/file/g.txt", "2")), "x/y/file is a file");
    EXPECT_EQ(outcome(m_store->rename("f", "x/y/file/f")), "x/y/file is a file");
    EXPECT_EQ(outcome(m_store->copy("f", "f/copy")), "f is a file");
}

TEST_F(DiskStoreTest, RenameTable)
{
    struct Case {
        std::string name;
        std::string from;
        std::string to;
        std::string expected; // "{root}" stands for the store's root
        std::vector<std::string> names_after;
    };
    Case const cases[] = {
        { "into new folders", "a.txt", "deep/er/a.txt", "ok", { "B.txt", "deep", "dir" } },
        { "letter case only", "a.txt", "A.txt", "ok", { "A.txt", "B.txt", "dir" } },
        { "onto a file of another case", "B.txt", "b.txt", "{root}/b.txt already exists",
            { "B.txt", "a.txt", "b.txt", "dir" } },
        { "onto an existing file", "a.txt", "B.txt", "{root}/B.txt already exists", { "B.txt", "a.txt", "dir" } },
        { "onto an existing folder", "a.txt", "dir", "{root}/dir already exists", { "B.txt", "a.txt", "dir" } },
        { "onto itself", "a.txt", "a.txt", "ok", { "B.txt", "a.txt", "dir" } },
        { "folder", "dir", "moved", "ok", { "B.txt", "a.txt", "moved" } },
        { "missing source", "nope", "x", "No such file or directory (os error 2)", { "B.txt", "a.txt", "dir" } },
        { "the root", "", "x", "Device or resource busy (os error 16)", { "B.txt", "a.txt", "dir" } },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        temp.make_file("project/a.txt", "a");
        temp.make_file("project/B.txt", "B");
        temp.make_file("project/dir/in.txt", "in");
        auto store = open_folder_store(temp / "project").value();
        if (c.name == "onto a file of another case")
            temp.make_file("project/b.txt", "lower b");
        auto expected = c.expected;
        if (auto at = expected.find("{root}"); at != std::string::npos)
            expected.replace(at, 6, store->root());
        EXPECT_EQ(outcome(store->rename(c.from, c.to)), expected) << c.name;
        std::vector<std::string> names;
        auto listed = store->list("");
        for (auto const& entry : listed.value())
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names_after) << c.name;
    }
}

TEST_F(DiskStoreTest, RenameNeverReplacesAFileThatDiffersOnlyInCase)
{
    m_temp.make_file("project/Clip.mp4", "upper");
    m_temp.make_file("project/clip.mp4", "lower");
    auto renamed = m_store->rename("Clip.mp4", "clip.mp4");
    ASSERT_FALSE(renamed.ok());
    EXPECT_EQ(renamed.error().text, root() + "/clip.mp4 already exists");
    EXPECT_EQ(renamed.error().kind, IoErrorKind::AlreadyExists);
    EXPECT_EQ(m_temp.content("project/Clip.mp4"), "upper");
    EXPECT_EQ(m_temp.content("project/clip.mp4"), "lower");
}

TEST_F(DiskStoreTest, RenameOntoAnotherNameOfTheSameFileIsRefused)
{
    // Two hard links are one file under two names: renaming one onto the
    // other would do nothing at all and still report success.
    m_temp.make_file("project/one.txt", "shared");
    ASSERT_EQ(::link((m_temp / "project/one.txt").c_str(), (m_temp / "project/two.txt").c_str()), 0);
    EXPECT_EQ(outcome(m_store->rename("one.txt", "two.txt")), root() + "/two.txt already exists");
    EXPECT_EQ(outcome(m_store->rename("one.txt", "one.txt")), "ok");
    EXPECT_TRUE(m_temp.exists("project/one.txt"));
    EXPECT_TRUE(m_temp.exists("project/two.txt"));
}

TEST_F(DiskStoreTest, CopyTable)
{
    struct Case {
        std::string name;
        std::string from;
        std::string to;
        std::string expected;
    };
    Case const cases[] = {
        { "file into new folders", "a.txt", "x/y/a.txt", "ok" },
        { "folder", "dir", "dir2", "ok" },
        { "onto existing", "a.txt", "dir", "{root}/dir already exists" },
        { "missing source", "nope", "x", "No such file or directory (os error 2)" },
        { "folder into itself", "dir", "dir/sub/copy", "ok" },
    };
    for (auto const& c : cases) {
        TempFolder temp;
        temp.make_file("project/a.txt", "a");
        temp.make_file("project/dir/in.txt", "in");
        temp.make_file("project/dir/sub/deep.txt", "deep");
        auto store = open_folder_store(temp / "project").value();
        auto expected = c.expected;
        if (auto at = expected.find("{root}"); at != std::string::npos)
            expected.replace(at, 6, store->root());
        EXPECT_EQ(outcome(store->copy(c.from, c.to)), expected) << c.name;
        EXPECT_EQ(temp.content("project/a.txt"), "a") << c.name;
        EXPECT_EQ(temp.content("project/dir/in.txt"), "in") << c.name;
    }
}

TEST_F(DiskStoreTest, CopiedFolderHoldsTheSameFilesAndCopyIntoItselfEnds)
{
    m_temp.make_file("project/dir/in.txt", "in");
    m_temp.make_file("project/dir/sub/deep.txt", "deep");
    ASSERT_TRUE(m_store->copy("dir", "dir/sub/copy").ok());
    EXPECT_EQ(m_temp.content("project/dir/sub/copy/in.txt"), "in");
    EXPECT_EQ(m_temp.content("project/dir/sub/copy/sub/deep.txt"), "deep");
    EXPECT_FALSE(m_temp.exists("project/dir/sub/copy/sub/copy"));
}

TEST_F(DiskStoreTest, Remove)
{
    m_temp.make_file("project/dir/sub/deep.txt", "deep");
    m_temp.make_file("project/a.txt", "a");
    EXPECT_EQ(outcome(m_store->remove("dir")), "ok");
    EXPECT_EQ(outcome(m_store->remove("a.txt")), "ok");
    EXPECT_EQ(outcome(m_store->remove("a.txt")), "No such file or directory (os error 2)");
    EXPECT_EQ(outcome(m_store->remove("")), "Device or resource busy (os error 16)");
    EXPECT_TRUE(m_temp.exists("project"));
    EXPECT_TRUE(names_in("project").empty());
}

TEST_F(DiskStoreTest, ModifiedTimes)
{
    struct Case {
        std::string name;
        std::int64_t seconds;
        long nanoseconds;
        std::optional<std::int64_t> expected;
    };
    Case const cases[] = {
        { "epoch plus 0.9 ms", 0, 900000, 0 },
        { "before 1970", -10, 0, std::nullopt },
        { "just before 1970", -1, 999999999, std::nullopt },
        { "a later time", 1700000000, 123456789, 1700000000123 },
    };
    m_temp.make_file("project/f.txt", "x");
    for (auto const& c : cases) {
        struct timespec times[2] = { { c.seconds, c.nanoseconds }, { c.seconds, c.nanoseconds } };
        ASSERT_EQ(::utimensat(AT_FDCWD, (m_temp / "project/f.txt").c_str(), times, 0), 0) << c.name;
        EXPECT_EQ(m_store->modified("f.txt"), c.expected) << c.name;
    }
    EXPECT_EQ(m_store->modified("missing"), std::nullopt);
    EXPECT_TRUE(m_store->modified("").has_value());
}

TEST(CopyFolderRecursive, MergesIntoAnExistingFolder)
{
    TempFolder temp;
    temp.make_file("from/a.txt", "new a");
    temp.make_file("from/sub/b.txt", "b");
    temp.make_file("from/real.txt", "real");
    temp.make_link("from/link.txt", "real.txt");
    temp.make_file("to/a.txt", "old a");
    temp.make_file("to/keep.txt", "keep");
    ASSERT_TRUE(copy_folder_recursive(temp / "from", temp / "to").ok());
    EXPECT_EQ(temp.content("to/a.txt"), "new a");
    EXPECT_EQ(temp.content("to/keep.txt"), "keep");
    EXPECT_EQ(temp.content("to/sub/b.txt"), "b");
    EXPECT_FALSE(temp.is_link("to/link.txt"));
    EXPECT_EQ(temp.content("to/link.txt"), "real");

    ASSERT_TRUE(copy_folder_recursive(temp / "from", temp / "new/deeper").ok());
    EXPECT_EQ(temp.content("new/deeper/sub/b.txt"), "b");
    EXPECT_EQ(copy_folder_recursive(temp / "missing", temp / "x").error().text,
        "No such file or directory (os error 2)");
}

}
}

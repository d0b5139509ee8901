#include "store/store_names.h"

#include "store/memory_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {
namespace {

class StoreNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto const* path : { "Videos/Scene", "Videos/Scene 2", "Videos/clip.mp4", "Videos/archive.tar.gz",
                 "Videos/.env", "Videos/notes.", "file.txt" })
            ASSERT_TRUE(m_store.write(path, "x").ok());
        ASSERT_TRUE(m_store.create_dir_all("Empty").ok());
    }

    MemoryStore m_store;
};

TEST_F(StoreNames, UniqueName)
{
    struct Case {
        std::string folder;
        std::string name;
        std::string expected;
    };
    Case const cases[] = {
        { "Videos", "Scene", "Scene 3" },
        { "Videos", "clip.mp4", "clip 2.mp4" },
        { "Videos", "archive.tar.gz", "archive.tar 2.gz" },
        { "Videos", ".env", ".env 2" },
        { "Videos", "notes.", "notes 2." },
        { "Videos", "free.mp4", "free.mp4" },
        { "", "file.txt", "file 2.txt" },
        { "", "Videos", "Videos 2" },
        { "Empty", "clip.mp4", "clip.mp4" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(unique_name(m_store, c.folder, c.name), c.expected) << c.folder << " " << c.name;
}

TEST_F(StoreNames, UniqueNameCountsOnPastEveryTakenNumber)
{
    for (int n = 2; n <= 12; ++n)
        ASSERT_TRUE(m_store.write("Videos/clip " + std::to_string(n) + ".mp4", "x").ok());
    EXPECT_EQ(unique_name(m_store, "Videos", "clip.mp4"), "clip 13.mp4");
}

TEST_F(StoreNames, FreePathInFolder)
{
    struct Case {
        std::string name;
        std::string folder;
        std::string file_name;
        std::string expected; // "ok:path" or "error:message"
    };
    Case const cases[] = {
        { "taken name numbered", "Videos", "clip.mp4", "ok:Videos/clip 2.mp4" },
        { "free name kept", "Videos", "new.mp4", "ok:Videos/new.mp4" },
        { "name trimmed", "Videos", "  new.mp4 ", "ok:Videos/new.mp4" },
        { "folder normalised", "Videos\\.\\", "clip.mp4", "ok:Videos/clip 2.mp4" },
        { "missing folder made", "New/Deep", "a.png", "ok:New/Deep/a.png" },
        { "root", "", "file.txt", "ok:file 2.txt" },
        { "folder is a file", "file.txt", "a.png", "error:\"file.txt\" is not a folder" },
        { "bad name", "Videos", "a/b", "error:\"a/b\" is not a usable name: it cannot contain / or \\, or be . or .." },
        { "empty name", "Videos", " ", "error:a name cannot be empty" },
        { "drive-like name", "Videos", "c:x.png", "error:\"c:x.png\" leaves the project folder" },
        { "folder leaves", "../x", "a.png", "error:\"../x\" leaves the project folder" },
        { "archive spelled otherwise", "", ".ARCHIVE", "error:\".ARCHIVE\" is reserved for the project's archive; "
                                                       "choose another name (archiving something puts it there)" },
        { "archive folder other case", ".Archive", "a.png", "error:\".Archive\" is reserved for the project's "
                                                            "archive; choose another name (archiving something puts it "
                                                            "there)" },
        { "a file on the way", "file.txt/sub", "a.png", "error:file.txt is a file" },
        { "inside the archive", ".archive/Videos", "a.png", "error:\".archive\" is reserved for the project's "
                                                          "archive; choose another name (archiving something puts it "
                                                          "there)" },
    };
    for (auto const& c : cases) {
        auto result = free_path_in_folder(m_store, c.folder, c.file_name);
        auto got = result.ok() ? "ok:" + result.value() : "error:" + result.error().message();
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_EQ(m_store.kind("New/Deep"), PathKind::Folder);
    EXPECT_EQ(m_store.kind("New/Deep/a.png"), PathKind::Missing);
    EXPECT_EQ(m_store.kind(".archive"), PathKind::Missing);
}

TEST(AbsolutePath, JoinsPartsUnderRoot)
{
    EXPECT_EQ(absolute_path("/home/me/Project", ""), "/home/me/Project");
    EXPECT_EQ(absolute_path("/home/me/Project", "a/b.md"), "/home/me/Project/a/b.md");
    EXPECT_EQ(absolute_path("/", "a"), "/a");
}

}
}

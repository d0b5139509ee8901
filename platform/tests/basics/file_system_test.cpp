#include "file_io.h"
#include "file_system.h"
#include "folders.h"
#include "os_error.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace tarnwick::platform {
namespace {

class Scratch : public ::testing::Test {
protected:
    std::string at(std::string const& relative) const { return m_root + "/" + relative; }
    void put(std::string const& relative, std::string const& content) const
    {
        ASSERT_TRUE(create_directories(parent_path(at(relative))).ok());
        ASSERT_TRUE(write_file(at(relative), content, CreateMode::Truncate).ok());
    }

    tarnwick::testing::TempFolder m_temp;
    std::string m_root { m_temp.path().string() };
};

TEST(OsErrorText, SystemMessageWithCode)
{
    struct Case {
        int code;
        std::string expected;
    };
    Case const cases[] = {
        { ENOENT, "No such file or directory (os error 2)" },
        { EACCES, "Permission denied (os error 13)" },
        { EEXIST, "File exists (os error 17)" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(os_error_text(c.code), c.expected);
}

TEST(PathText, ParentBaseJoin)
{
    struct Case {
        std::string path;
        std::string parent;
        std::string base;
    };
    Case const cases[] = {
        { "/a/b/c", "/a/b", "c" },
        { "/a", "/", "a" },
        { "a", "", "a" },
        { "/a/b/", "/a", "b" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(parent_path(c.path), c.parent) << c.path;
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
    }
    EXPECT_EQ(join_path("/a", "b"), "/a/b");
    EXPECT_EQ(join_path("/", "b"), "/b");
    EXPECT_EQ(join_path("", "b"), "b");
}

TEST_F(Scratch, MetadataOwnAndFollowed)
{
    put("file.txt", "12345");
    ASSERT_EQ(::symlink("file.txt", at("link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", at("broken").c_str()), 0);

    auto own = own_metadata(at("link"));
    ASSERT_TRUE(own.ok());
    EXPECT_EQ(own.value().type, FileType::Link);
    auto followed = followed_metadata(at("link"));
    ASSERT_TRUE(followed.ok());
    EXPECT_EQ(followed.value().type, FileType::File);
    EXPECT_EQ(followed.value().size, 5u);
    EXPECT_TRUE(followed.value().same_file_as(own_metadata(at("file.txt")).value()));
    EXPECT_EQ(followed_metadata(at("broken")).error().code, ENOENT);
    EXPECT_EQ(own_metadata(at("broken")).value().type, FileType::Link);
    EXPECT_EQ(final_path(at("link")).value(), at("file.txt"));
    EXPECT_EQ(final_path(at("broken")).error().code, ENOENT);
    EXPECT_EQ(own_metadata(m_root).value().type, FileType::Folder);
}

TEST_F(Scratch, ListDirectoryReportsOwnTypes)
{
    put("f", "x");
    ASSERT_TRUE(create_directory(at("d")).ok());
    ASSERT_EQ(::symlink("d", at("l").c_str()), 0);
    auto listed = list_directory(m_root);
    ASSERT_TRUE(listed.ok());
    auto entries = listed.value();
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "d");
    EXPECT_EQ(entries[0].type, FileType::Folder);
    EXPECT_EQ(entries[1].name, "f");
    EXPECT_EQ(entries[1].type, FileType::File);
    EXPECT_EQ(entries[2].name, "l");
    EXPECT_EQ(entries[2].type, FileType::Link);
    EXPECT_EQ(list_directory(at("f")).error().code, ENOTDIR);
}

// The one-step listing and read refuse every link on the way, the folder
// or file itself included, and answer what the plain calls answer otherwise.
TEST_F(Scratch, ListingAndReadingWithoutLinks)
{
    put("d/f", "12345");
    put("d/sub/g", "x");
    ASSERT_EQ(::symlink("f", at("d/l").c_str()), 0);
    ASSERT_EQ(::symlink("d", at("dl").c_str()), 0);

    auto listed = list_directory_without_links(at("d"));
    ASSERT_TRUE(listed.ok());
    auto entries = listed.value();
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "f");
    EXPECT_EQ(entries[0].type, FileType::File);
    EXPECT_EQ(entries[0].size, 5u);
    EXPECT_EQ(entries[1].name, "l");
    EXPECT_EQ(entries[1].type, FileType::Link);
    EXPECT_EQ(entries[2].name, "sub");
    EXPECT_EQ(entries[2].type, FileType::Folder);

    EXPECT_EQ(list_directory_without_links(at("dl")).error().code, ELOOP);
    EXPECT_EQ(list_directory_without_links(at("dl/sub")).error().code, ELOOP);
    EXPECT_EQ(list_directory_without_links(at("d/f")).error().code, ENOTDIR);
    EXPECT_EQ(list_directory_without_links(at("none")).error().code, ENOENT);

    EXPECT_EQ(read_file_without_links(at("d/f")).value(), "12345");
    EXPECT_EQ(read_file_without_links(at("d/l")).error().code, ELOOP);
    EXPECT_EQ(read_file_without_links(at("dl/f")).error().code, ELOOP);
    EXPECT_EQ(read_file_without_links(at("d")).error().code, EISDIR);
    EXPECT_EQ(read_file_without_links(at("d/none")).error().code, ENOENT);
}

TEST_F(Scratch, Folders)
{
    EXPECT_TRUE(create_directories(at("a/b/c")).ok());
    EXPECT_TRUE(create_directories(at("a/b/c")).ok());
    EXPECT_EQ(create_directory(at("a/b")).error().code, EEXIST);
    put("file", "x");
    EXPECT_EQ(create_directories(at("file")).error().code, EEXIST);
    EXPECT_EQ(create_directories(at("file/sub")).error().code, EEXIST);
}

TEST_F(Scratch, Renames)
{
    put("a", "A");
    put("b", "B");
    EXPECT_EQ(rename_no_replace(at("a"), at("b")).error().code, EEXIST);
    EXPECT_EQ(read_file(at("b")).value(), "B");
    EXPECT_TRUE(rename_no_replace(at("a"), at("c")).ok());
    EXPECT_TRUE(rename_replacing(at("c"), at("b")).ok());
    EXPECT_EQ(read_file(at("b")).value(), "A");
    EXPECT_FALSE(own_metadata(at("c")).ok());
}

TEST_F(Scratch, RemoveTreeRemovesLinksAsLinks)
{
    put("outside/keep.txt", "keep");
    put("tree/sub/file", "x");
    ASSERT_EQ(::symlink(at("outside").c_str(), at("tree/sub/to-outside").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside/keep.txt").c_str(), at("tree/to-file").c_str()), 0);
    ASSERT_TRUE(remove_tree(at("tree")).ok());
    EXPECT_FALSE(own_metadata(at("tree")).ok());
    EXPECT_EQ(read_file(at("outside/keep.txt")).value(), "keep");

    ASSERT_EQ(::symlink(at("outside").c_str(), at("top-link").c_str()), 0);
    ASSERT_TRUE(remove_tree(at("top-link")).ok());
    EXPECT_EQ(read_file(at("outside/keep.txt")).value(), "keep");
    EXPECT_EQ(remove_tree(at("missing")).error().code, ENOENT);
}

TEST_F(Scratch, ReadWriteCopy)
{
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    put("big.bin", big);
    EXPECT_EQ(read_file(at("big.bin")).value(), big);
    EXPECT_EQ(write_file(at("big.bin"), "x", CreateMode::Exclusive).error().code, EEXIST);
    ASSERT_EQ(::chmod(at("big.bin").c_str(), 0640), 0);

    ASSERT_TRUE(copy_file(at("big.bin"), at("copy.bin")).ok());
    EXPECT_EQ(read_file(at("copy.bin")).value(), big);
    EXPECT_EQ(own_metadata(at("copy.bin")).value().type, FileType::File);
    struct stat st {};
    ASSERT_EQ(::stat(at("copy.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    put("small", "small");
    ASSERT_TRUE(copy_file(at("small"), at("copy.bin")).ok());
    EXPECT_EQ(read_file(at("copy.bin")).value(), "small");

    ASSERT_TRUE(create_directory(at("dir")).ok());
    EXPECT_EQ(read_file(at("dir")).error().code, EISDIR);
    EXPECT_EQ(copy_file(at("dir"), at("x")).error().code, EISDIR);
    EXPECT_EQ(read_file(at("missing")).error().code, ENOENT);
}

TEST_F(Scratch, APipeIsRefusedRatherThanWaitedOn)
{
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    EXPECT_EQ(read_file(at("pipe")).error().code, EINVAL);
    EXPECT_EQ(copy_file(at("pipe"), at("x")).error().code, EINVAL);
}

}
}

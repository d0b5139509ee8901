/*
 * Runs an in-memory store of files and folders through its path-based operations and checks both
 * the answer and the keys left behind. The threaded test aside, each test fills its store through
 * fill(), so the expected tables can share one starting state. outcome() flattens a result into
 * one string, which lets a table hold successes and refusals in the same column. Error texts are
 * compared exactly, so rewording a message in the store breaks these tables.
 */
#include "store/memory_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using Keys = std::vector<std::string>;

std::string outcome(IoResult<void> const& result)
{
    return result.ok() ? "ok" : result.error().text;
}

// Each case starts from a store holding these keys.
void fill(MemoryStore& store)
{
    ASSERT_TRUE(store.write("a/one", "1").ok());
    ASSERT_TRUE(store.write("a/two", "22").ok());
    // "ab" starts with the same letter as the folder "a" without being inside it. An operation on
    // "a" that matched by bare prefix instead of by "a/" would wrongly take this file along.
    ASSERT_TRUE(store.write("ab", "x").ok());
    // No file lies below this folder, so it has to be created explicitly; "a" comes into being
    // through the writes above.
    ASSERT_TRUE(store.create_dir_all("empty").ok());
}

TEST(MemoryStore, ChangingOperations)
{
    struct Case {
        std::string name;
        // The store is passed as const, so each changing operation must be callable on a const
        // MemoryStore.
        std::function<IoResult<void>(MemoryStore const&)> operation;
        std::string expected;
        Keys keys_after;
    };
    // Keys are listed in byte order: '/' sorts before 'b', so the content of "a" comes before
    // "ab". Refused operations expect exactly this list, which shows they leave nothing half done,
    // such as a folder "a/one/x" after the refused write to "a/one/x/y".
    Keys const start { "a", "a/one", "a/two", "ab", "empty" };
    // A destination that exists is refused even when it is the source itself, as in renaming "ab"
    // to "ab". The root has the empty path, so its message is the bare " does not exist" with a
    // leading space.
    Case const cases[] = {
        { "write makes folders", [](auto& s) { return s.write("x/y/z.txt", "z"); }, "ok",
            { "a", "a/one", "a/two", "ab", "empty", "x", "x/y", "x/y/z.txt" } },
        { "write replaces", [](auto& s) { return s.write("ab", "new"); }, "ok", start },
        { "write onto a folder", [](auto& s) { return s.write("a", "x"); }, "a already exists", start },
        { "write under a file", [](auto& s) { return s.write("ab/c.txt", "x"); }, "ab is a file", start },
        { "write under a nested file", [](auto& s) { return s.write("a/one/x/y", "x"); }, "a/one is a file", start },
        { "create_dir_all existing", [](auto& s) { return s.create_dir_all("a"); }, "ok", start },
        { "create_dir_all onto a file", [](auto& s) { return s.create_dir_all("a/one"); }, "a/one is a file", start },
        { "create_dir_all of nothing", [](auto& s) { return s.create_dir_all(""); }, "ok", start },
        { "rename folder", [](auto& s) { return s.rename("a", "b"); }, "ok", { "ab", "b", "b/one", "b/two", "empty" } },
        { "rename into new folders", [](auto& s) { return s.rename("ab", "p/q/ab"); }, "ok",
            { "a", "a/one", "a/two", "empty", "p", "p/q", "p/q/ab" } },
        { "rename missing", [](auto& s) { return s.rename("nope", "b"); }, "nope does not exist", start },
        { "rename onto existing", [](auto& s) { return s.rename("ab", "a/one"); }, "a/one already exists", start },
        { "rename onto itself", [](auto& s) { return s.rename("ab", "ab"); }, "ab already exists", start },
        { "rename under a file", [](auto& s) { return s.rename("a/one", "ab/one"); }, "ab is a file", start },
        { "copy folder", [](auto& s) { return s.copy("a", "c"); }, "ok",
            { "a", "a/one", "a/two", "ab", "c", "c/one", "c/two", "empty" } },
        { "copy missing", [](auto& s) { return s.copy("nope", "c"); }, "nope does not exist", start },
        { "copy onto existing folder", [](auto& s) { return s.copy("ab", "empty"); }, "empty already exists", start },
        { "remove folder leaves its prefix sibling", [](auto& s) { return s.remove("a"); }, "ok", { "ab", "empty" } },
        { "remove file", [](auto& s) { return s.remove("a/one"); }, "ok", { "a", "a/two", "ab", "empty" } },
        { "remove missing", [](auto& s) { return s.remove("zzz"); }, "zzz does not exist", start },
        { "remove root", [](auto& s) { return s.remove(""); }, " does not exist", start },
    };
    for (auto const& c : cases) {
        MemoryStore store;
        fill(store);
        // The operation runs inside this expectation, so the keys must be compared after it.
        EXPECT_EQ(outcome(c.operation(store)), c.expected) << c.name;
        EXPECT_EQ(store.keys(), c.keys_after) << c.name;
    }
}

TEST(MemoryStore, Reading)
{
    MemoryStore store;
    fill(store);
    struct Case {
        std::string path;
        PathKind kind;
        std::string read; // content or error text
    };
    // Reading a folder gives the same error as reading a missing path; only kind() tells them
    // apart. A trailing slash is not stripped, so "a/" is missing although "a" is a folder.
    Case const cases[] = {
        { "", PathKind::Folder, " does not exist" },
        { "a", PathKind::Folder, "a does not exist" },
        { "a/two", PathKind::File, "22" },
        { "a/", PathKind::Missing, "a/ does not exist" },
        { "missing", PathKind::Missing, "missing does not exist" },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(store.kind(c.path), c.kind) << c.path;
        auto read = store.read(c.path);
        EXPECT_EQ(read.ok() ? read.value() : read.error().text, c.read) << c.path;
        // No modification time is reported even for the existing file "a/two".
        EXPECT_EQ(store.modified(c.path), std::nullopt) << c.path;
    }
}

TEST(MemoryStore, Listing)
{
    MemoryStore store;
    fill(store);
    auto root = store.list("");
    ASSERT_TRUE(root.ok());
    // Only direct children appear, named relative to the listed folder. Files carry their size in
    // bytes, so "ab" holding "x" gives 1, while folders have no size.
    std::vector<StoreEntry> const expected_root {
        { std::nullopt, "a", false },
        { 1, "ab", true },
        { std::nullopt, "empty", false },
    };
    EXPECT_EQ(root.value(), expected_root);

    auto folder = store.list("a");
    ASSERT_TRUE(folder.ok());
    std::vector<StoreEntry> const expected_folder { { 1, "one", true }, { 2, "two", true } };
    EXPECT_EQ(folder.value(), expected_folder);

    EXPECT_TRUE(store.list("empty").value().empty());
    // Listing a file fails like listing a missing path, whereas an empty folder lists successfully
    // with no entries.
    EXPECT_EQ(store.list("ab").error().text, "ab does not exist");
    EXPECT_EQ(store.list("nope").error().text, "nope does not exist");
    EXPECT_EQ(store.list("ab").error().kind, IoErrorKind::NotFound);

    // The root is a folder even before anything has been written.
    MemoryStore empty;
    EXPECT_EQ(empty.kind(""), PathKind::Folder);
    EXPECT_TRUE(empty.list("").value().empty());
}

TEST(MemoryStore, CopyHoldsItsOwnBytes)
{
    MemoryStore store;
    fill(store);
    ASSERT_TRUE(store.copy("a", "c").ok());
    // If both paths shared one buffer, changing the copy would show up in the original below.
    ASSERT_TRUE(store.write("c/one", "changed").ok());
    EXPECT_EQ(store.read("a/one").value(), "1");
    EXPECT_EQ(store.read("c/one").value(), "changed");
}

TEST(MemoryStore, ConcurrentWritersLeaveWholeFiles)
{
    MemoryStore store;
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&store, t] {
            // Each thread writes one repeated letter, 'a' to 'h', so bytes mixed from two writers
            // would be visible as a second letter.
            std::string const bytes(4096, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i)
                ASSERT_TRUE(store.write("shared/file.bin", bytes).ok());
        });
    }
    for (auto& writer : writers)
        writer.join();
    auto content = store.read("shared/file.bin").value();
    // The size is asserted first because front() below needs a non-empty string.
    ASSERT_EQ(content.size(), 4096u);
    EXPECT_EQ(std::count(content.begin(), content.end(), content.front()), 4096);
}

}
}

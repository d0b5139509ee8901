#include "store/disk_store.h"
#include "file_system.h"

#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

using tarnwick::testing::TempFolder;

std::vector<std::string> names_in(std::string const& folder)
{
    std::vector<std::string> names;
    auto listed = platform::list_directory(folder);
    for (auto const& entry : listed.value())
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(DiskStoreWrite, ConcurrentWritersOfOnePathEachInstallAWholeFile)
{
    TempFolder temp;
    temp.make_folder("project");
    auto store = open_folder_store(temp / "project").value();
    constexpr int writers = 8;
    constexpr int rounds = 50;
    constexpr std::size_t size = 256 * 1024;
    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < writers; ++t) {
        threads.emplace_back([&, t] {
            std::string const bytes(size, static_cast<char>('a' + t));
            for (int i = 0; i < rounds; ++i) {
                if (!store->write("shared/take.wav", bytes).ok())
                    ++failures;
            }
        });
    }
    // Readers only ever see one writer's whole file.
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::thread reader([&] {
        while (!done) {
            auto read = store->read("shared/take.wav");
            if (!read.ok())
                continue;
            auto const& bytes = read.value();
            if (bytes.size() != size || std::count(bytes.begin(), bytes.end(), bytes.front()) != long(size))
                ++torn;
        }
    });
    for (auto& thread : threads)
        thread.join();
    done = true;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    auto content = store->read("shared/take.wav").value();
    ASSERT_EQ(content.size(), size);
    EXPECT_EQ(std::count(content.begin(), content.end(), content.front()), long(size));
    EXPECT_EQ(names_in(temp / "project/shared"), std::vector<std::string> { "take.wav" });
}

// Files may grow only to a few bytes while this lives; a write past that
// fails with EFBIG instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_old_handler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_old_handler);
    }
    bool set() const { return m_set; }

private:
    struct rlimit m_old {};
    sighandler_t m_old_handler {};
    bool m_set { false };
};

TEST(DiskStoreWrite, AFailedWriteLeavesTheTargetAndNoTemporaryFile)
{
    TempFolder temp;
    temp.make_file("project/notes/page.md", "the person's text");
    auto store = open_folder_store(temp / "project").value();
    IoResult<void> written;
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.set());
        written = store->write("notes/page.md", std::string(4096, 'x'));
    }
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().text, "File too large (os error 27)");
    EXPECT_EQ(temp.content("project/notes/page.md"), "the person's text");
    EXPECT_EQ(names_in(temp / "project/notes"), std::vector<std::string> { "page.md" });
}

TEST(DiskStoreWrite, TemporaryFilesOfOtherWritersAreLeftAlone)
{
    // A temporary file of another process (or one left by a crash) never
    // blocks a write, and the write never touches it.
    TempFolder temp;
    temp.make_file("project/page.md", "old");
    auto pid = std::to_string(::getpid());
    for (int n = 0; n < 3; ++n)
        temp.make_file("project/.page.md." + pid + "." + std::to_string(n) + ".tmp", "someone else's");
    temp.make_file("project/.page.md." + pid + ".tmp", "older form");
    auto store = open_folder_store(temp / "project").value();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store->write("page.md", "new " + std::to_string(i)).ok());
    EXPECT_EQ(temp.content("project/page.md"), "new 4");
    EXPECT_EQ(temp.content("project/.page.md." + pid + ".0.tmp"), "someone else's");
    EXPECT_EQ(temp.content("project/.page.md." + pid + ".tmp"), "older form");
    EXPECT_EQ(names_in(temp / "project").size(), 5u);
}

}
}

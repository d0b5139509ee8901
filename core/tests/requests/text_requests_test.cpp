/*
 * Covers reading a project's text files and deciding on changes an agent made to them. An agent
 * write keeps the text from before as a baseline; keeping the changes drops that baseline, and
 * reverting writes it back and then drops it. The tests follow the baseline through both ways,
 * through files deleted meanwhile and through a failed write. A counting store shows when the disk
 * is left alone and can be told to fail writes.
 */
#include "project/text_files.h"

#include "project/project_write.h"
#include "requests_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarnwick::testing {
namespace {

class TextRequests : public RequestsFixture { };

TEST_F(TextRequests, ReadTextAnswersTextOrTheRightRefusal)
{
    put("notes/a.md", "# Notes\nfirst line\n");
    // Both accented letters are single Latin-1 bytes and not valid UTF-8; each is answered as
    // U+FFFD and the rest of the text survives.
    put("notes/latin1.txt", "caf\xE9 cr\xE8me");
    // The limit is inclusive: 2097152 bytes are read and 2097153 are refused, with both numbers in
    // the message.
    put("notes/exact.txt", std::string(text_read_limit, 'x'));
    put("notes/over.txt", std::string(text_read_limit + 1, 'x'));

    struct Case {
        std::string_view name;
        std::string_view path;
        std::string expected;
    };
    // A folder is refused with the same words as a missing file, and the path in a message is
    // relative to the project.
    Case const cases[] = {
        { "plain text", "notes/a.md", "# Notes\nfirst line\n" },
        { "backslashes and dot parts", ".\\notes\\a.md", "# Notes\nfirst line\n" },
        { "single-byte code page", "notes/latin1.txt", "caf\xEF\xBF\xBD cr\xEF\xBF\xBDme" },
        { "exactly at the limit", "notes/exact.txt", std::string(text_read_limit, 'x') },
        { "one byte over", "notes/over.txt",
            "error: \"notes/over.txt\" is 2097153 bytes, more than the 2097152 a text file can be read at" },
        { "a folder", "notes", "error: \"notes\" does not exist" },
        { "missing", "notes/b.md", "error: \"notes/b.md\" does not exist" },
    };
    for (auto const& c : cases) {
        auto text = read_text(state(), c.path);
        std::string got = text.ok() ? text.value() : "error: " + text.error().message();
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_TRUE(read_text(state(), "../outside.txt").error().is<CoreError::Path>());
}

// Reading a video only to refuse it would pull its whole length into memory.
TEST_F(TextRequests, LargeFileIsRefusedWithoutBeingRead)
{
    put("media/clip.mp4", std::string(3'000'000, '\0'));
    // The store is wrapped so that both the number of reads and the bytes read can be shown to be
    // zero; the refusal has to come from the file's size, 3000000, alone.
    auto counting = std::make_shared<CountingStore>(state().store);
    state().store = counting;

    auto text = read_text(state(), "media/clip.mp4");
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error(), CoreError::too_large(3'000'000, text_read_limit, "media/clip.mp4"));
    EXPECT_EQ(counting->reads.load(), 0);
    EXPECT_EQ(counting->bytes_read.load(), 0u);
}

TEST_F(TextRequests, ReviewBaselineIsKeptOrRevertedByteForByte)
{
    // Mixed line ends, a two-byte letter and a blank last line would each show up if text were
    // normalised on its way through the baseline.
    std::string const before = "line one\r\nline two \xC3\xA9\n\n";
    put("notes/a.md", before);
    ASSERT_TRUE(agent_write_text(state(), "notes/a.md", "agent text\n").ok());

    auto baseline = read_review_baseline(state(), "./notes\\a.md");
    ASSERT_TRUE(baseline.ok());
    EXPECT_EQ(baseline.value(), std::optional<std::string>(before));

    ASSERT_TRUE(revert_changes(state(), "notes/a.md").ok());
    EXPECT_EQ(get("notes/a.md"), before);
    // Reverting uses the baseline up, so a second revert finds nothing to review and does not
    // write again.
    EXPECT_EQ(read_review_baseline(state(), "notes/a.md").value(), std::nullopt);
    EXPECT_EQ(revert_changes(state(), "notes/a.md").error(), CoreError::no_review("notes/a.md"));

    // With the earlier baseline gone, a new agent write opens a new review. Keeping it leaves the
    // agent's text in place and closes the review, so keeping twice is refused.
    ASSERT_TRUE(agent_write_text(state(), "notes/a.md", "second agent text\n").ok());
    EXPECT_TRUE(keep_changes(state(), "notes\\a.md").ok());
    EXPECT_EQ(get("notes/a.md"), "second agent text\n");
    auto again = keep_changes(state(), "notes/a.md");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().message(), "\"notes/a.md\" has no agent changes to review");
}

TEST_F(TextRequests, BaselineOfADeletedFile)
{
    put("a.md", "old\n");
    put("b.md", "old\n");
    ASSERT_TRUE(agent_write_text(state(), "a.md", "new\n").ok());
    ASSERT_TRUE(agent_write_text(state(), "b.md", "new\n").ok());
    // The files are removed directly on disk, so their baselines are still held when keep and
    // revert are asked.
    std::filesystem::remove(project_dir() / "a.md");
    std::filesystem::remove(project_dir() / "b.md");

    // The plain lock forgets the baseline of a file gone meanwhile...
    EXPECT_TRUE(keep_changes(state(), "a.md").ok());
    // ...while reverting drops the stale baseline first and has nothing left.
    EXPECT_EQ(revert_changes(state(), "b.md").error(), CoreError::no_review("b.md"));
    // A revert must not bring back a file that was deleted after the agent's write.
    EXPECT_FALSE(std::filesystem::exists(project_dir() / "b.md"));
    EXPECT_EQ(read_review_baseline(state(), "b.md").value(), std::nullopt);
}

TEST_F(TextRequests, FailedRevertKeepsTheBaseline)
{
    put("a.md", "before\n");
    ASSERT_TRUE(agent_write_text(state(), "a.md", "after\n").ok());
    auto counting = std::make_shared<CountingStore>(state().store);
    state().store = counting;
    // Writes are made to fail after the agent's own write, so that the revert alone is hit. The
    // baseline may be dropped only once the old text is back on disk; dropped earlier, a failed
    // write would lose that text for good.
    counting->fail_writes = true;

    auto reverted = revert_changes(state(), "a.md");
    ASSERT_FALSE(reverted.ok());
    EXPECT_TRUE(reverted.error().is<CoreError::Io>());
    counting->fail_writes = false;
    EXPECT_EQ(read_review_baseline(state(), "a.md").value(), std::optional<std::string>("before\n"));
    EXPECT_EQ(get("a.md"), "after\n");
}

TEST_F(TextRequests, RootPathHasNoReview)
{
    // An empty path and "." both mean the root and appear as "" in the refusal.
    EXPECT_EQ(keep_changes(state(), "").error().message(), "\"\" has no agent changes to review");
    EXPECT_EQ(revert_changes(state(), ".").error(), CoreError::no_review(""));
}

}
}

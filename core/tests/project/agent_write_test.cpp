#include "project/project_write.h"

#include "project/saved_file.h"
#include "project/saved_json.h"
#include "project/text_files.h"
#include "project_fixture.h"
#include "test_support/forwarding_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace tarnwick {
namespace {

using testing::CountingStore;
using testing::read_whole;

class AgentWriteTest : public testing::ProjectFixture {
protected:
    // The baselines as the side file on disk holds them (none: no file).
    std::optional<Baselines> baselines_on_disk() const
    {
        if (!std::filesystem::exists(reviews_file()))
            return std::nullopt;
        auto saved = parse_saved(read_whole(reviews_file()));
        EXPECT_TRUE(saved.has_value());
        return saved ? std::optional(saved->baselines) : std::nullopt;
    }

    AgentWrite write(std::string const& path, std::string const& text)
    {
        auto written = agent_write_text(state(), path, text);
        EXPECT_TRUE(written.ok()) << path << ": " << (written.ok() ? "" : written.error().message());
        return written.ok() ? written.value() : AgentWrite {};
    }
};

TEST_F(AgentWriteTest, ABaselineIsKeptFromTheFirstChangeUntilTheTextComesBack)
{
    put("Script.md", "A");
    EXPECT_EQ(write("Script.md", "B"), (AgentWrite { "Script.md", true }));
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "Script.md", "A" } }));
    EXPECT_EQ(write("./Script.md", "C"), (AgentWrite { "Script.md", true }));
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "Script.md", "A" } }));
    EXPECT_EQ(get("Script.md"), "C");
    EXPECT_EQ(write("Script.md", "A"), (AgentWrite { "Script.md", false }));
    EXPECT_EQ(baselines_on_disk(), std::nullopt) << "the last baseline went, and the file with it";
    EXPECT_EQ(get("Script.md"), "A");
}

TEST_F(AgentWriteTest, NewFilesAndUnchangedTextsRecordNothing)
{
    EXPECT_EQ(write("deep/new/Notes.md", "hello"), (AgentWrite { "deep/new/Notes.md", false }));
    EXPECT_EQ(get("deep/new/Notes.md"), "hello");
    put("same.md", "same");
    EXPECT_EQ(write("same.md", "same"), (AgentWrite { "same.md", false }));
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
}

// A link to a page of the project is that page for the agent, as for the
// window: the page takes the text and its previous text becomes the page's
// review, which reading either name finds; reverting puts it back. The
// link stays.
TEST_F(AgentWriteTest, AWriteThroughALinkToAFileOfTheProjectChangesThatFile)
{
    put("pages/Script.md", "A");
    std::filesystem::create_symlink("pages/Script.md", project_dir() / "Script link.md");
    auto const link = project_dir() / "Script link.md";

    EXPECT_EQ(write("Script link.md", "B"), (AgentWrite { "Script link.md", true }));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(get("pages/Script.md"), "B");
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "pages/Script.md", "A" } }));
    for (auto const* name : { "Script link.md", "pages/Script.md" }) {
        auto review = read_review_baseline(state(), name);
        ASSERT_TRUE(review.ok()) << name;
        EXPECT_EQ(review.value(), std::optional<std::string>("A")) << name;
    }
    // A second change through the page's own name is the same review.
    EXPECT_EQ(write("pages/Script.md", "C"), (AgentWrite { "pages/Script.md", true }));
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "pages/Script.md", "A" } }));

    ASSERT_TRUE(revert_changes(state(), "Script link.md").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(get("pages/Script.md"), "A");
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
}

struct RefusalCase {
    char const* name;
    std::string path;
    CoreError expected;
};

TEST_F(AgentWriteTest, RefusesPlacesThatAreNotPlainFiles)
{
    std::filesystem::create_directories(project_dir() / "folder");
    put("Cut/metadata.json", R"({"type":"timeline"})");
    put("Voice/metadata.json", R"({"type":"recording"})");
    std::vector<RefusalCase> const cases {
        { "a folder", "folder", CoreError::exists("folder") },
        { "the root", "", CoreError::project_root() },
        { "separators only", "//\\", CoreError::project_root() },
        { "a dot", ".", CoreError::project_root() },
        { "the archive", ".archive", CoreError::archive_root() },
        { "the archive in capitals", ".ARCHIVE", CoreError::archive_reserved(".ARCHIVE") },
        { "inside a misspelt archive", ".Archive/x.md", CoreError::archive_reserved(".Archive") },
        { "a timeline's own file", "Cut/metadata.json", CoreError::timeline_own_file("Cut/metadata.json") },
        { "a recording's own file", "Voice\\metadata.json", CoreError::recording_own_file("Voice/metadata.json") },
        { "leaving the project", "a/../../x", CoreError(PathError::leaves_project("a/../../x")) },
    };
    for (auto const& c : cases) {
        auto written = agent_write_text(state(), c.path, "text");
        ASSERT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.error(), c.expected) << c.name << ": " << written.error().message();
    }
    EXPECT_EQ(get("Cut/metadata.json"), R"({"type":"timeline"})");
}

TEST_F(AgentWriteTest, WritesOrdinaryFilesNamedMetadata)
{
    put("Cut/metadata.json", R"({"type":"timeline"})");
    for (auto const* path : { ".archive/old.md", "plain/metadata.json", "Cut/media/metadata.json" })
        EXPECT_EQ(write(path, "x").path, path);
}

TEST_F(AgentWriteTest, ThePreviousTextMustBeSmallUtf8)
{
    put("limit.txt", std::string(text_read_limit, 'a'));
    EXPECT_EQ(write("limit.txt", "short").in_review, true);

    put("over.txt", std::string(text_read_limit + 1, 'a'));
    auto over = agent_write_text(state(), "over.txt", "short");
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), CoreError::too_large(text_read_limit + 1, text_read_limit, "over.txt"));
    EXPECT_EQ(over.error().message(), "\"over.txt\" is 2097153 bytes, more than the 2097152 a text file can be read at");
    EXPECT_EQ(std::filesystem::file_size(project_dir() / "over.txt"), text_read_limit + 1);

    put("picture.png", std::string("\x89PNG\r\n\x1a\n\xff\xfe", 10));
    auto picture = agent_write_text(state(), "picture.png", "text");
    ASSERT_FALSE(picture.ok());
    EXPECT_EQ(picture.error(), CoreError::not_text("picture.png"));
    EXPECT_EQ(get("picture.png").size(), 10u);
}

TEST_F(AgentWriteTest, WritingOverALargeFileReadsNoneOfIt)
{
    put("Cut/render.mp4", std::string(8 * text_read_limit, '\0'));
    auto counting = std::make_shared<CountingStore>(state().store);
    state().store = counting;
    auto written = agent_write_text(state(), "Cut/render.mp4", "oops");
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().is<CoreError::TooLarge>());
    EXPECT_EQ(counting->bytes_read.load(), 0u);
    EXPECT_EQ(counting->writes.load(), 0);
}

TEST_F(AgentWriteTest, AnExistingBaselineSkipsTheChecksOfThePreviousFile)
{
    put("clip.bin", "text before");
    write("clip.bin", "agent text");
    put("clip.bin", std::string("\xff\xfe", 2));
    EXPECT_EQ(write("clip.bin", "again"), (AgentWrite { "clip.bin", true }));
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "clip.bin", "text before" } }));
}

TEST_F(AgentWriteTest, AFailedProjectWriteChangesNoBaseline)
{
    put("a.md", "A");
    auto counting = std::make_shared<CountingStore>(state().store);
    state().store = counting;
    counting->fail_writes = true;
    auto written = agent_write_text(state(), "a.md", "B");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), CoreError::io("No space left on device (os error 28)"));
    EXPECT_EQ(get("a.md"), "A");
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
}

// Calls `before_write` just before each write goes through.
class WatchedStore : public testing::ForwardingStore {
public:
    WatchedStore(StorePtr inner, std::function<void(std::string_view)> before_write)
        : ForwardingStore(std::move(inner))
        , m_before_write(std::move(before_write))
    {
    }

    IoResult<void> write(std::string_view path, std::string_view bytes) const override
    {
        m_before_write(path);
        return inner().write(path, bytes);
    }

private:
    std::function<void(std::string_view)> m_before_write;
};

TEST_F(AgentWriteTest, TheBaselineIsOnDiskBeforeTheAgentsTextReplacesThePersons)
{
    // A crash right after the page is replaced must still leave the text it
    // replaced for the person to get back.
    put("a.md", "the person's text");
    std::optional<Baselines> when_written;
    state().store = std::make_shared<WatchedStore>(state().store, [&](std::string_view path) {
        if (path == "a.md")
            when_written = baselines_on_disk();
    });
    EXPECT_EQ(write("a.md", "the agent's text"), (AgentWrite { "a.md", true }));
    EXPECT_EQ(when_written, (Baselines { { "a.md", "the person's text" } }));
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "a.md", "the person's text" } }));
}

TEST_F(AgentWriteTest, ADiskThatRefusesTheWriteLeavesTheOldFileWhole)
{
    std::string const original(3000, 'o');
    put("Long.md", original);
    {
        testing::FileSizeLimit limit(4096);
        auto written = agent_write_text(state(), "Long.md", std::string(50000, 'n'));
        ASSERT_FALSE(written.ok());
        EXPECT_TRUE(written.error().is<CoreError::Io>()) << written.error().message();
    }
    EXPECT_EQ(get("Long.md"), original);
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
    for (auto const& item : std::filesystem::directory_iterator(project_dir()))
        EXPECT_EQ(item.path().filename(), "Long.md") << "left behind: " << item.path();
}

TEST_F(AgentWriteTest, TheApplicationsOwnWriteOnlyDropsAMootBaseline)
{
    put("tarnwick/project.json", "{}\n");
    write("tarnwick/project.json", "{\"title\": \"x\"}\n");
    ASSERT_TRUE(write_without_review(state(), "tarnwick/project.json", "{\"title\": \"y\"}\n").ok());
    EXPECT_EQ(baselines_on_disk(), (Baselines { { "tarnwick/project.json", "{}\n" } }));
    ASSERT_TRUE(write_without_review(state(), "tarnwick\\project.json", "{}\n").ok());
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
    ASSERT_TRUE(write_without_review(state(), "new.md", "n").ok());
    EXPECT_EQ(baselines_on_disk(), std::nullopt);
}

}
}
